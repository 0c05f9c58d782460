#include "Platform/Data/Stack.h"

#include "Platform/Data/Internal/Schema.h"
#include "Platform/Data/Internal/StackImpl.h"
#include "Platform/Data/Internal/TransactionImpl.h"
#include "Platform/Data/Migration.h"
#include "Platform/Data/StoreError.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/System/PrivateFile.h"

#include <atomic>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <unistd.h>

namespace nova::data {

namespace {

// Set while commit observers and after-commit work run, which must not start transactions of
// their own on the writer they are called from.
thread_local bool tls_notifying = false;

constexpr size_t kept_readers = 4;

// The store holds mail and tokens: its file is made owner-only before SQLite first opens it,
// and SQLite gives the journal, -wal and -shm files it creates the mode of the store file.
// Those that an older run left wider are narrowed.
void make_store_file_private(const std::filesystem::path& file) {
  const int fd = nova::open_owner_only_file(file, O_RDWR);
  if (fd >= 0) ::close(fd);  // otherwise SQLite reports why the file cannot be opened
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    std::filesystem::path companion = file;
    companion += suffix;
    nova::narrow_to_owner(companion);
  }
}

// PRAGMA optimize runs ANALYZE on the tables whose statistics the planner lacks or that have
// grown much since; the limit keeps that to a few hundred rows of each index on a big store.
void optimize_statistics(detail::Connection& db, StoreLogger& logger) {
  try {
    db.exec("PRAGMA analysis_limit = 400");
    db.exec("PRAGMA optimize");
  } catch (const StoreError& e) {
    logger.report_error(std::string("the store's statistics could not be gathered: ") + e.what());
  }
}

std::mutex default_mutex;
std::shared_ptr<Stack> default_stack_instance;

std::atomic<std::uint64_t> next_connection_serial{1};

}  // namespace

detail::StoreConnection::StoreConnection(const std::filesystem::path& file, bool create)
    : db(file, create), serial(next_connection_serial.fetch_add(1)) {}

// ---- Impl --------------------------------------------------------------------------------------

Stack::Impl::~Impl() {
  idle_readers.clear();
  writer.reset();
  if (key) OPENSSL_cleanse(key->data(), key->size());
}

const StoreKey& Stack::Impl::store_key() {
  std::lock_guard lock(key_mutex);
  if (key) return *key;
  if (!options.key_provider) {
    throw StoreError(StoreErrorCode::key_unavailable, "the store has no key provider for its encrypted attributes");
  }
  try {
    key = options.key_provider->store_key();
  } catch (const StoreError&) {
    throw;
  } catch (const std::exception& e) {
    throw StoreError(StoreErrorCode::key_unavailable, std::string("the store's key is not available: ") + e.what());
  } catch (...) {
    throw StoreError(StoreErrorCode::key_unavailable, "the store's key is not available");
  }
  return *key;
}

std::unique_ptr<detail::StoreConnection> Stack::Impl::open_connection(bool writer_connection) {
  auto connection = std::make_unique<detail::StoreConnection>(options.file, writer_connection);
  try {
    sqlite3_busy_timeout(connection->db.handle(), 5000);
    if (writer_connection) {
      const std::string mode = connection->db.query_text("PRAGMA journal_mode = WAL");
      if (mode != "wal") {
        throw StoreError(StoreErrorCode::open_failed, "the store file cannot use write-ahead logging (journal mode " +
                                                          mode + ")");
      }
    }
    connection->db.exec("PRAGMA synchronous = NORMAL");
    connection->db.exec("PRAGMA foreign_keys = OFF");
    connection->db.exec("PRAGMA temp_store = MEMORY");
    // Page cache: 8 MiB for the writer, whose large transactions keep their changed pages
    // there until the commit, and 2 MiB for each reader. Every connection fills its own cache
    // up to its size, and one pass over a large table (a folder's list) does fill it, with
    // pages the next reads seldom want; a reader's cache is emptied anyway whenever a commit
    // of the writer comes between two of its transactions. The store file's pages stay in the
    // system's file cache, from which a miss is read again cheaply.
    connection->db.exec(writer_connection ? "PRAGMA cache_size = -8192" : "PRAGMA cache_size = -2048");
    // Checkpoints every 32 MiB of log rather than every 4 MiB: fewer flushes to disk under
    // heavy synchronisation; the log file is cut back to 64 MiB after a checkpoint.
    connection->db.exec("PRAGMA wal_autocheckpoint = 8192");
    connection->db.exec("PRAGMA journal_size_limit = 67108864");
    if (writer_connection) {
      migrate_store_file(connection->db, *model);
      detail::prepare_file(connection->db, *model);
    } else {
      connection->db.exec("PRAGMA query_only = 1");
    }
  } catch (const StoreError& e) {
    if (e.code() != StoreErrorCode::sqlite) throw;
    throw StoreError(StoreErrorCode::open_failed, "cannot set up store file " + options.file.string() + ": " + e.what(),
                     e.sqlite_code());
  }
  return connection;
}

std::unique_ptr<detail::StoreConnection> Stack::Impl::take_reader() {
  {
    std::lock_guard lock(readers_mutex);
    if (!idle_readers.empty()) {
      auto connection = std::move(idle_readers.back());
      idle_readers.pop_back();
      return connection;
    }
  }
  return open_connection(false);
}

void Stack::Impl::return_reader(std::unique_ptr<detail::StoreConnection> connection) {
  std::lock_guard lock(readers_mutex);
  if (closed.load()) return;  // a read that ran across the close: its connection goes too
  if (idle_readers.size() < kept_readers) idle_readers.push_back(std::move(connection));
}

// ---- Stack -------------------------------------------------------------------------------------

Stack::Stack(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Stack::~Stack() = default;

std::shared_ptr<Stack> Stack::open(StackOptions options) {
  if (!options.model || !options.model->finalized()) {
    throw StoreError(StoreErrorCode::invalid_model, "a stack needs a finalized model");
  }
  auto impl = std::make_unique<Impl>();
  impl->model = options.model;
  impl->logger = options.logger ? options.logger : std::make_shared<StoreLogger>();
  impl->options = std::move(options);
  impl->joins_of_table.resize(impl->model->tables().size());
  for (const auto& join : impl->model->joins()) {
    impl->joins_of_table[join->source->owner->table()->index].push_back({join.get(), true});
    impl->joins_of_table[join->source->target->table()->index].push_back({join.get(), false});
  }
  make_store_file_private(impl->options.file);
  impl->writer = impl->open_connection(true);
  std::shared_ptr<Stack> stack(new Stack(std::move(impl)));
  stack->run_data_steps();
  return stack;
}

void Stack::run_data_steps() {
  detail::Connection& db = impl_->writer->db;
  for (const DataStep& step : impl_->options.data_steps) {
    const std::string key = "data_step:" + step.name;
    sqlite3_stmt* recorded = db.statement("SELECT count(*) FROM nova_metadata WHERE key = ?");
    {
      detail::StatementUse use(recorded);
      sqlite3_bind_text(recorded, 1, key.c_str(), -1, SQLITE_TRANSIENT);
      if (db.step(recorded) && sqlite3_column_int64(recorded, 0) > 0) continue;
    }
    try {
      run(
          [&](Transaction& t) {
            step.run(t);
            sqlite3_stmt* record = db.statement("INSERT OR REPLACE INTO nova_metadata (key, value) VALUES (?, 'done')");
            detail::StatementUse use(record);
            sqlite3_bind_text(record, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            db.run(record);
          },
          true);
    } catch (const std::exception& e) {
      impl_->logger->report_error("data step " + step.name + " failed: " + e.what());
    } catch (...) {
      impl_->logger->report_error("data step " + step.name + " failed");
    }
  }
}

const Model& Stack::model() const { return *impl_->model; }
const std::filesystem::path& Stack::file() const { return impl_->options.file; }
StoreLogger& Stack::logger() const { return *impl_->logger; }

void Stack::run(const Body& body, bool write) {
  if (impl_->closed.load()) throw StoreError(StoreErrorCode::misuse, "the store is closed");
  if (detail::current_serial() != 0) {
    throw StoreError(StoreErrorCode::misuse, "a store transaction cannot start inside another one");
  }
  if (tls_notifying) {
    throw StoreError(StoreErrorCode::misuse, "commit observers and after-commit work cannot start store transactions");
  }
  if (!write) {
    auto connection = impl_->take_reader();
    {
      detail::TransactionImpl txn(*impl_, *connection, false);
      txn.enter();
      try {
        sqlite3_stmt* begin = connection->db.statement("BEGIN");
        {
          detail::StatementUse use(begin);
          connection->db.run(begin);
        }
        body(txn.facade());
        txn.commit();
      } catch (...) {
        txn.leave();
        txn.rollback();
        impl_->return_reader(std::move(connection));
        throw;
      }
      txn.leave();
    }
    impl_->return_reader(std::move(connection));
    return;
  }

  std::lock_guard lock(impl_->writer_mutex);
  if (!impl_->writer) throw StoreError(StoreErrorCode::misuse, "the store is closed");
  detail::StoreConnection& connection = *impl_->writer;
  detail::TransactionImpl txn(*impl_, connection, true);
  txn.enter();
  try {
    sqlite3_stmt* begin = connection.db.statement("BEGIN IMMEDIATE");
    detail::StatementUse use(begin);
    connection.db.run(begin);
  } catch (...) {
    txn.leave();
    throw;
  }
  try {
    body(txn.facade());
    txn.commit();
  } catch (...) {
    txn.leave();
    txn.rollback();
    throw;
  }
  txn.leave();

  CommitInfo info = txn.take_commit_info();
  auto work = txn.take_after_commit();
  if (work.empty() && info.empty()) return;
  tls_notifying = true;
  for (auto& item : work) {
    try {
      item();
    } catch (const std::exception& e) {
      impl_->logger->report_error(std::string("after-commit work failed: ") + e.what());
    } catch (...) {
      impl_->logger->report_error("after-commit work failed");
    }
  }
  if (!info.empty()) {
    std::vector<CommitObserver> observers;
    {
      std::lock_guard observers_lock(impl_->observers_mutex);
      for (const auto& [id, observer] : impl_->observers) observers.push_back(observer);
    }
    for (const auto& observer : observers) {
      try {
        observer(info);
      } catch (const std::exception& e) {
        impl_->logger->report_error(std::string("commit observer failed: ") + e.what());
      } catch (...) {
        impl_->logger->report_error("commit observer failed");
      }
    }
  }
  tls_notifying = false;
}

void Stack::enqueue_write(Body body, std::function<void()> success, FailureCallback failure) {
  std::shared_ptr<nova::DispatchQueue> queue;
  {
    std::lock_guard lock(impl_->queue_mutex);
    if (!impl_->queue) impl_->queue = nova::DispatchQueue::serial("store_writer", nova::QualityOfService::user_initiated);
    queue = impl_->queue;
  }
  queue->async([self = shared_from_this(), body = std::move(body), success = std::move(success),
                failure = std::move(failure)]() {
    std::exception_ptr error;
    try {
      self->run(body, true);
    } catch (...) {
      error = std::current_exception();
    }
    try {
      if (error) {
        if (failure) failure(error);
      } else if (success) {
        success();
      }
    } catch (const std::exception& e) {
      self->logger().report_error(std::string("store transaction callback failed: ") + e.what());
    } catch (...) {
      self->logger().report_error("store transaction callback failed");
    }
  });
}

void Stack::drain() {
  std::shared_ptr<nova::DispatchQueue> queue;
  {
    std::lock_guard lock(impl_->queue_mutex);
    queue = impl_->queue;
  }
  if (queue) queue->sync([] {});
}

void Stack::optimize() {
  if (detail::current_serial() != 0) {
    throw StoreError(StoreErrorCode::misuse, "the store cannot be optimized inside a transaction");
  }
  if (tls_notifying) {
    throw StoreError(StoreErrorCode::misuse, "commit observers and after-commit work cannot optimize the store");
  }
  std::lock_guard lock(impl_->writer_mutex);
  if (!impl_->writer) return;
  optimize_statistics(impl_->writer->db, *impl_->logger);
}

bool Stack::close() {
  std::lock_guard lock(impl_->writer_mutex);
  if (!impl_->writer) return false;
  optimize_statistics(impl_->writer->db, *impl_->logger);
  // Every page of the log into the file, then the log cut to nothing: the file alone is the store.
  const int rc = sqlite3_wal_checkpoint_v2(impl_->writer->db.handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr,
                                           nullptr);
  if (rc != SQLITE_OK) {
    impl_->logger->report_error(std::string("the store's log could not be checkpointed: ") + sqlite3_errstr(rc));
  }
  {
    std::lock_guard readers(impl_->readers_mutex);
    impl_->closed.store(true);
    impl_->idle_readers.clear();
  }
  impl_->writer.reset();
  return rc == SQLITE_OK;
}

bool Stack::closed() const { return impl_->closed.load(); }

void Stack::add_delete_hook(const Entity& entity, DeleteHook hook) {
  std::lock_guard lock(impl_->hooks_mutex);
  impl_->delete_hooks.emplace_back(&entity, std::move(hook));
}

std::uint64_t Stack::add_commit_observer(CommitObserver observer) {
  std::lock_guard lock(impl_->observers_mutex);
  const std::uint64_t id = impl_->next_observer++;
  impl_->observers.emplace(id, std::move(observer));
  return id;
}

void Stack::remove_commit_observer(std::uint64_t id) {
  std::lock_guard lock(impl_->observers_mutex);
  impl_->observers.erase(id);
}

std::shared_ptr<Stack> Stack::default_stack() {
  std::lock_guard lock(default_mutex);
  return default_stack_instance;
}

void Stack::set_default_stack(std::shared_ptr<Stack> stack) {
  std::lock_guard lock(default_mutex);
  default_stack_instance = std::move(stack);
}

}  // namespace nova::data
