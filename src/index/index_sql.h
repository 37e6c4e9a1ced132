#pragma once

#include <sqlite3.h>

#include <string>

// Pieces shared by the index's database code.
namespace index_sql {

inline std::string Column(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  return text ? std::string(reinterpret_cast<const char*>(text), size_t(sqlite3_column_bytes(statement, column)))
              : std::string();
}

inline void Bind(sqlite3_stmt* statement, int index, const std::string& text) {
  sqlite3_bind_text(statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

inline std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A short string as a token of the grams table: the hex of its bytes.
std::string GramToken(const std::string& text);

// The distinct one- and two-character strings of folded text, without
// blanks, as tokens of the grams table.
std::string GramTokens(const std::string& folded);

}  // namespace index_sql
