#pragma once
// The version this program is, and the separate upgrade program that brings a newer one.

#include <QString>

namespace tavelro::shell {

// The version this program is.
constexpr int ProgramVersion = 2007;

// The upgrade program: its name is a setting, and it is looked up beside this program only.
QString upgradeProgramPath();
// Starts it; false (and nothing started) when it is not there.
bool startUpgradeProgram();

} // namespace tavelro::shell
