#pragma once

// The pupil register's two routines that receipt saving shares: both read the current pupil
// (CurrentStudent()).

// True when a pupil with the current pupil's class and name is registered (both compared exactly); false
// also after a reported database error.
bool StudentExists();
// Registers the current pupil (class, name, sex, entry date, phones, Weixin, QQ, address); true when a row
// was inserted.
bool AddStudent();
