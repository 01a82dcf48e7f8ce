#pragma once
// A write of a value the account holds once (a template's name, a contact's number): tested
// before writing, and the schema's refusal of a value that another workstation took meanwhile
// reads as the same refusal rather than as a database fault.

#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"

namespace tavelro::sms {

// Runs write() unless taken(); false when the value is taken, before or during the write.
template<typename Taken, typename Write>
bool writeUnique(db::Connection &conn, Taken taken, Write write)
{
    if (taken())
        return false;
    try {
        write();
        return true;
    } catch (const db::DbError &) {
        if (!conn.inTransaction() && taken())
            return false;
        throw;
    }
}

} // namespace tavelro::sms
