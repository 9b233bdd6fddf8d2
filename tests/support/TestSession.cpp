/*
 * Sets the clock and the shared current user, receipt and pupil, then resets them at the end.
 */
#include "support/TestSession.h"

#include "helpers/AppEnvironment.h"
#include "receipts/ReceiptMain.h"

namespace {

void ResetShared(const TUser& user) {
    CurrentUser() = user;
    CurrentReceipt() = TReceiptMain();
    CurrentStudent() = TStudent();
}

} // namespace

TestSession::TestSession(TUser user, QDateTime now) : m_now(std::move(now)) {
    // Reads m_now at call time, so SetNow takes effect at once; the destructor must remove it
    // because it holds this.
    AppEnvironment::SetClock([this] { return m_now; });
    ResetShared(user);
}

TestSession::~TestSession() {
    AppEnvironment::SetClock({});
    ResetShared(TUser());
}
