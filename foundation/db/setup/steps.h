#pragma once
// The schema's steps, in the order of their versions. A new one:
// - today's model first: its table, column or index in model.cpp (the SQL of figures its
//   triggers keep in keptfigures.cpp), from which a new database is made whole;
// - then `{43, [](Session &s) { ... }}` at the end of steps() in steps.cpp, built from making.h;
//   its version is said there alone, and schemaVersion() follows the last step;
// - figures it fills beside the tills: a Beside record (besideembedded.cpp, besideservice.cpp)
//   listed in the step, `{43, apply, { figuresFilled() }}`, landed in `apply` by keepFigures().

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
