#pragma once
// Every subsystem's engine registers what the others read of it (its named rights, for the
// rights dialog and a new account's initial data). Each program calls this once before it opens
// a database, since a database made without the rights would grant nothing.

namespace tavelro {

void registerEngine();

} // namespace tavelro
