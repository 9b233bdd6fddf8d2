#include "app/StartUp.h"

#include "app/UserLogin.h"
#include "db/DatabaseSession.h"
#include "helpers/ADOHelper.h"

StartUp::DatabaseState StartUp::PrepareDatabase(Moment moment,
                                                const QList<DatabaseSetup::Migration>& migrations) {
    using Outcome = DatabaseSetup::UpgradeResult::Outcome;
    const DatabaseSetup::UpgradeResult result =
        DatabaseSetup::UpgradeDatabase(DatabaseSession::CurrentOptions(), migrations);
    switch (result.outcome) {
    case Outcome::UpToDate:
    case Outcome::Upgraded:
        return DatabaseState::Ready;
    case Outcome::NotRead:
        if (moment == Moment::BeforeLogin)
            return DatabaseState::NotRead;
        ShowError(UserLogin::ConnectionFailureText(result.message));
        return DatabaseState::Stop;
    case Outcome::Failed:
        break;
    }
    ShowError(result.message);
    return DatabaseState::Stop;
}
