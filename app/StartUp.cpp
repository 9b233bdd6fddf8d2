#include "app/StartUp.h"

#include "app/UserLogin.h"
#include "db/DatabaseCipher.h"
#include "db/DatabaseRestore.h"
#include "db/DatabaseSession.h"
#include "helpers/ADOHelper.h"

StartUp::DatabaseState StartUp::PrepareDatabase(Moment moment,
                                                const QList<DatabaseSetup::Migration>& migrations) {
    using Outcome = DatabaseSetup::UpgradeResult::Outcome;
    const SqlConnection::Options options = DatabaseSession::CurrentOptions();
    // What a killed "加密数据库" or "解密数据库" left beside the file goes first: an unfinished copy may hold
    // the data without the key.
    const QString recovered = DatabaseCipher::RecoverInterruptedRekey(options);
    if (!recovered.isEmpty())
        ShowTip(recovered);
    // So do the temporary files of a killed backup or restore.
    DatabaseRestore::RemoveLeftovers();
    const DatabaseSetup::UpgradeResult result = DatabaseSetup::UpgradeDatabase(options, migrations);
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
