#pragma once
// The schema's steps, in the order of their versions.

#include <functional>
#include <vector>

namespace tavelro::db::setup {

class Session;
struct Beside;

// A schema change: brings a database from version - 1 to version. Its work beside the tills,
// where it has any, is done before the upgrade's lock (see beside.h); under the lock `apply`
// lands it (landBeside(), keepFigures()).
struct Step
{
    int version;
    std::function<void(Session &)> apply;
    std::vector<const Beside *> beside = {};
};

const std::vector<Step> &steps();

} // namespace tavelro::db::setup
