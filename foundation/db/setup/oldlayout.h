#pragma once
// The embedded back end's older layout, a file per database, merged into one file.

#include "foundation/db/dbconfig.h"

namespace tavelro::db::setup {

// Whether the data folder still holds the older layout's other files.
bool hasOldLayout(const DbConfig &config);

// Merges them into the one file (see OldLayout in oldlayout.cpp). The program and the stand-in
// service may start together: one merges, the other finds it done.
void mergeOldLayout(const DbConfig &config);

} // namespace tavelro::db::setup
