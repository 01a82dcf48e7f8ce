#pragma once
// A kind of document: the text its rows store, the letters its numbers begin with and where its
// posted numbers stand. Each subsystem declares the kinds it posts beside its postings and
// registers them at start-up, so a new kind edits nothing here.

#include <QList>
#include <QString>
#include <cstring>

namespace tavelro::documents {

struct DocumentKind
{
    QString lei; // as stored in hy_bianhao.lei and in the document's rows
    QString prefix; // the letters its numbers begin with
    bool carriesOperator = true; // the operator's employee id follows the prefix
    // The table whose rows carry the posted numbers in bianhao, beside userid. A name from code.
    const char *postedIn = "hy_caiwumx";

    friend bool operator==(const DocumentKind &a, const DocumentKind &b)
    {
        return a.lei == b.lei && a.prefix == b.prefix && a.carriesOperator == b.carriesOperator
            && std::strcmp(a.postedIn, b.postedIn) == 0;
    }
};

// Adds the kind to the registered ones; registering the same kind again changes nothing. Throws
// std::logic_error when another kind already stores the same text or takes the same prefix: their
// counters or numbers would meet.
void registerKind(const DocumentKind &kind);
// The registered kind whose rows store `lei`; nullptr for none.
const DocumentKind *registeredKind(const QString &lei);
// Every registered kind, in the order registered.
QList<const DocumentKind *> registeredKinds();

} // namespace tavelro::documents
