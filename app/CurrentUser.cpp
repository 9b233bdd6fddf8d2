/*
 * Holds the one shared user, created empty on first call.
 */
#include "app/CurrentUser.h"

TUser& CurrentUser() {
    static TUser user;
    return user;
}
