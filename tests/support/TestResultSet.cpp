/*
 * Feeds rows of variants through ResultSetBuilder, choosing the add call by the type of the value.
 */
#include "support/TestResultSet.h"

void FillResultSet(ResultSet& set, const QStringList& fields, const QList<QVariantList>& rows) {
    ResultSetBuilder builder(set, fields);
    for (const QVariantList& row : rows) {
        builder.BeginRow();
        for (qsizetype i = 0; i < fields.size(); ++i) {
            // A row shorter than fields yields invalid variants here, which become nulls; values
            // beyond the last field are ignored.
            const QVariant value = row.value(i);
            switch (value.typeId()) {
            case QMetaType::UnknownType:
                builder.AddNull();
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = value.toByteArray();
                builder.AddBlob(bytes.constData(), static_cast<int>(bytes.size()));
                break;
            }
            case QMetaType::Int:
            case QMetaType::LongLong:
                builder.AddInteger(value.toLongLong());
                break;
            case QMetaType::Double:
                builder.AddReal(value.toDouble());
                break;
            default: {
                // Catches a variant that has a type but no value. A variant holding a null QString
                // is not null in Qt 6 and goes in as empty text. Types without a case of their own
                // also land here, so a bool true is stored as "true".
                if (value.isNull()) {
                    builder.AddNull();
                    break;
                }
                const QByteArray utf8 = value.toString().toUtf8();
                // The length is in bytes, not characters: one Chinese character usually takes
                // three.
                builder.AddText(utf8.constData(), static_cast<int>(utf8.size()));
            }
            }
        }
        builder.EndRow();
    }
    builder.Finish();
}
