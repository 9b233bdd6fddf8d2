/*
 * Resolves parameters by name first and by position otherwise, counting the positional values
 * taken so that the final check can tell whether some were left over.
 */
#include "db/ParameterFeed.h"

const QVariant* ParameterFeed::Take(QByteArrayView name, SqlError* error) {
    if (!name.isEmpty() && !m_named.isEmpty()) {
        const auto it = m_named.constFind(QString::fromUtf8(name));
        if (it != m_named.constEnd())
            return &*it;
    }
    if (m_next < m_params.size())
        return &m_params[m_next++];
    *error = CountMismatch(m_next + 1, m_params.size());
    return nullptr;
}

bool ParameterFeed::Finish(SqlError* error) const {
    // m_next equals the number of values taken: with 3 values and m_next 2, one was left over.
    if (m_next >= m_params.size())
        return true;
    *error = CountMismatch(m_next, m_params.size());
    return false;
}

SqlError ParameterFeed::CountMismatch(qsizetype parameters, qsizetype values) {
    return SqlError::Other(parameters > values ? QStringLiteral("语句中的参数多于给出的值")
                                               : QStringLiteral("给出的值多于语句中的参数"));
}
