#pragma once

#include "db/SqlBackend.h"

#include <QByteArrayView>

// Hands out the values of a text's parameters statement by statement, as both kinds of database take them:
// a parameter whose name (without its ':', '@' or '$') is a key of named takes that value, any other the
// next of params in order; when the text is done every value of params must have been taken.
class ParameterFeed {
public:
    ParameterFeed(const SqlParams& params, const QVariantMap& named) : m_params(params), m_named(named) {}

    // The value of the parameter called name (empty for "?"); nullptr, with error set, when params ran out.
    const QVariant* Take(QByteArrayView name, SqlError* error);
    // False, with error set, when values of params were left over.
    bool Finish(SqlError* error) const;

    // The failure of a statement given another number of values than it has parameters.
    static SqlError CountMismatch(qsizetype parameters, qsizetype values);

private:
    const SqlParams& m_params;
    const QVariantMap& m_named;
    qsizetype m_next = 0;
};
