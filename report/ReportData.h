#pragma once

#include "db/ResultSet.h"

// What a template is filled from: the receipts to print ("d", one row per receipt, every column of
// tb_ReceiptMain) and the interface texts in use ("t", row id 2 of tb_Translate, every column).
namespace Report {

struct ReportData {
    const ResultSet* d = nullptr;
    const ResultSet* t = nullptr; // null or empty: every [t."…"] reads as empty text
};

} // namespace Report
