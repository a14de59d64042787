// SQLite as the journals of fiscald and fiscalcentral use it: one
// connection whose statements are prepared once and kept, bound by
// position from 1, stepped and read; transactions that roll back unless
// committed. A failure throws ErrorDiario with SQLite's words. One caller
// at a time: each journal holds its own lock around them.
#pragma once

#include <sqlite3.h>

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace fiscald {

struct ErrorDiario : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A database and the statements prepared on it.
class BaseSqlite {
 public:
  BaseSqlite() = default;
  ~BaseSqlite() { Cerrar(); }
  BaseSqlite(const BaseSqlite&) = delete;
  BaseSqlite& operator=(const BaseSqlite&) = delete;

  // Opens the file, created when missing.
  void Abrir(const std::string& ruta) {
    if (sqlite3_open_v2(ruta.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) == SQLITE_OK)
      return;
    const std::string e = db ? sqlite3_errmsg(db) : "sin memoria";
    Cerrar();
    throw ErrorDiario("no se puede abrir el diario " + ruta + ": " + e);
  }
  void Cerrar() {
    for (auto& [sql, p] : preparadas_) sqlite3_finalize(p.sentencia);
    preparadas_.clear();
    sqlite3_close(db);
    db = nullptr;
  }
  // Runs text that gives no rows (the schema, a pragma), once.
  void Ejecutar(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK) return;
    const std::string e = error ? error : "?";
    sqlite3_free(error);
    throw ErrorDiario("diario: " + e);
  }

  sqlite3* db = nullptr;

 private:
  friend class Sentencia;
  struct Preparada {
    sqlite3_stmt* sentencia = nullptr;
    bool en_uso = false;
  };
  std::map<std::string, Preparada, std::less<>> preparadas_;
};

// One statement. Each text is prepared once and kept for the next use
// (SQLite prepares it again by itself should the schema change); one that
// is already in use, further up the stack, gets a copy of its own.
class Sentencia {
 public:
  Sentencia(BaseSqlite& base, std::string_view sql) : db_(base.db) {
    auto guardada = base.preparadas_.find(sql);
    if (guardada == base.preparadas_.end())
      guardada = base.preparadas_.emplace(sql, BaseSqlite::Preparada()).first;
    BaseSqlite::Preparada& p = guardada->second;
    if (!p.sentencia) p.sentencia = Preparar(sql);
    if (p.en_uso) {
      s_ = Preparar(sql);
      return;
    }
    s_ = p.sentencia;
    en_uso_ = &p.en_uso;
    *en_uso_ = true;
  }
  ~Sentencia() {
    if (!en_uso_) {
      sqlite3_finalize(s_);
      return;
    }
    // Ready for the next use, holding no read of the database meanwhile.
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
    *en_uso_ = false;
  }
  Sentencia(const Sentencia&) = delete;
  Sentencia& operator=(const Sentencia&) = delete;

  Sentencia& Texto(int i, std::string_view v) {
    sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Sentencia& Entero(int i, long long v) {
    sqlite3_bind_int64(s_, i, v);
    return *this;
  }
  Sentencia& Real(int i, double v) {
    sqlite3_bind_double(s_, i, v);
    return *this;
  }
  Sentencia& Nulo(int i) {
    sqlite3_bind_null(s_, i);
    return *this;
  }
  // True while there is a row.
  bool Paso() {
    const int r = sqlite3_step(s_);
    if (r == SQLITE_ROW) return true;
    if (r == SQLITE_DONE) return false;
    throw ErrorDiario(std::string("diario: ") + sqlite3_errmsg(db_));
  }
  // Steps a statement that gives no rows.
  void Correr() {
    while (Paso()) {
    }
  }
  std::string Col(int i) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s_, i));
    return t ? std::string(t, static_cast<size_t>(sqlite3_column_bytes(s_, i))) : std::string();
  }
  bool EsNulo(int i) { return sqlite3_column_type(s_, i) == SQLITE_NULL; }
  long long ColEntero(int i) { return sqlite3_column_int64(s_, i); }
  double ColReal(int i) { return sqlite3_column_double(s_, i); }

 private:
  sqlite3_stmt* Preparar(std::string_view sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &s, nullptr) != SQLITE_OK) {
      sqlite3_finalize(s);
      throw ErrorDiario(std::string("diario: ") + sqlite3_errmsg(db_));
    }
    return s;
  }

  sqlite3* db_;
  sqlite3_stmt* s_ = nullptr;
  bool* en_uso_ = nullptr;  // the kept statement's mark; null for a copy
};

// A transaction that rolls back unless committed.
class Transaccion {
 public:
  explicit Transaccion(BaseSqlite& base) : base_(base) {
    Sentencia(base_, "BEGIN IMMEDIATE").Correr();
  }
  ~Transaccion() {
    if (hecha_) return;
    try {
      Sentencia(base_, "ROLLBACK").Correr();
    } catch (const ErrorDiario&) {
      // SQLite has rolled it back already (a full disk, an I/O error).
    }
  }
  Transaccion(const Transaccion&) = delete;
  Transaccion& operator=(const Transaccion&) = delete;
  void Confirmar() {
    Sentencia(base_, "COMMIT").Correr();
    hecha_ = true;
  }

 private:
  BaseSqlite& base_;
  bool hecha_ = false;
};

}  // namespace fiscald
