/*
 * Turns a fetch request on an entity into SQLite SQL with bound values, and can work out the
 * values alone for a later request of the same shape. compile_fetch drives a Compiler over
 * predicate, sort keys and prefetches; key paths add joins to a Scope, and each bound value leaves
 * a ParamSource saying where in the request it came from. query_shape_key writes the bytes that
 * identify a reusable plan, and query_params replays the plan's sources against a new request.
 * These parts must agree: whatever changes the SQL text belongs in the key, and number_nodes must
 * visit predicate nodes in the order Compiler::compile numbers them.
 */
#include "Platform/Data/Internal/QueryCompiler.h"

#include "Platform/Data/Internal/Cells.h"
#include "Platform/Data/Internal/Folding.h"
#include "Platform/Data/Internal/TextGrams.h"
#include "Platform/Data/Uuid.h"
#include "Platform/Data/StoreError.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <variant>

namespace nova::data::detail {

// The name goes between the quotes unchanged, so it must not contain a double quote itself.
// Quoting lets a model name that is also an SQL keyword serve as a table or column.
std::string sql_name(const std::string& name) { return "\"" + name + "\""; }

// The layout is fixed: id, kind, then loaded_columns in their order. compile_fetch computes column
// positions from it as 2 plus the number of loaded columns.
std::string select_list(const Table& table, const std::string& alias) {
  // The table can carry a ready-made list for the root alias; it has to keep the same column order
  // as the one built below.
  if (alias == "t0" && !table.t0_select_list.empty()) return table.t0_select_list;
  std::string text = alias + ".id, " + alias + ".kind";
  for (int c : table.loaded_columns) text += ", " + alias + "." + sql_name(table.columns[c].name);
  return text;
}

// Rounds a list length up so that lists of similar length give the same SQL text: 5 becomes 8,
// 1000 becomes 1024 and 1025 becomes 2048. Zero gives 1, but in_list does not ask for an empty
// list.
size_t padded_list_size(size_t n) {
  if (n > 1024) return (n + 1023) / 1024 * 1024;  // stays within SQLite's 32766 parameters
  size_t size = 1;
  while (size < n) size <<= 1;
  return size;
}

namespace {

// Being noreturn, it lets callers end a branch with a fault and no return value after it.
[[noreturn]] void query_fault(const std::string& text) { throw StoreError(StoreErrorCode::invalid_query, text); }

const char* type_word(AttributeType t) {
  switch (t) {
    case AttributeType::string: return "string";
    case AttributeType::date: return "date";
    case AttributeType::data: return "data";
    case AttributeType::int16:
    case AttributeType::int32:
    case AttributeType::int64: return "integer";
    case AttributeType::boolean: return "Bool";
    case AttributeType::real: return "double";
    case AttributeType::decimal: return "decimal";
    case AttributeType::uuid: return "UUID";
  }
  return "?";
}

const char* argument_word(const Argument::Variant& v) {
  // The case numbers are positions in Argument::Variant, so a change in the order of its
  // alternatives must be repeated here. append_shape writes the same index into the shape key.
  switch (v.index()) {
    case 0: return "nil";
    case 1: return "integer";
    case 2: return "decimal";
    case 3: return "double";
    case 4: return "Bool";
    case 5: return "string";
    case 6: return "data";
    case 7: return "date";
    case 8: return "object";
  }
  return "?";
}

// The kind filter of an entity in its table, empty when every row of the table qualifies.
std::string kind_filter(const Entity& entity, const std::string& alias, bool with_subentities) {
  // The entity must have a table; compile_fetch rejects one without before it gets here.
  const Table& table = *entity.table();
  if (!with_subentities) {
    if (!table.has_subentities()) return {};
    return alias + ".kind = " + std::to_string(entity.kind());
  }
  const auto& kinds = entity.kinds_with_descendants();
  // Comparing sizes is enough as long as the entity's kinds are a subset of the table's: equal
  // counts then mean that no row could be filtered out. Otherwise kinds 3 and 5 under t0 give
  // "t0.kind IN (3,5)".
  if (kinds.size() == table.kinds.size()) return {};
  std::string text = alias + ".kind IN (";
  for (size_t i = 0; i < kinds.size(); ++i) text += (i ? "," : "") + std::to_string(kinds[i]);
  return text + ")";
}

// The stored form of an argument for an attribute.
Value stored(const Attribute& a, const Argument::Variant& v, const std::string& path, unsigned options) {
  // query_fault does not return, so the Value return type is there just to let each case write
  // "return mismatch()".
  auto mismatch = [&]() -> Value {
    query_fault("key path " + path + " compares a " + type_word(a.type) + " attribute with a " + argument_word(v));
  };
  switch (a.type) {
    case AttributeType::int16:
    case AttributeType::int32:
    case AttributeType::int64:
    case AttributeType::boolean:
      // All integer widths and booleans are bound as a 64-bit integer, true as 1 and false as 0.
      // The attribute's declared width is not checked, so an int16 attribute can be compared with
      // 70000.
      if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
      if (auto* b = std::get_if<bool>(&v)) return static_cast<std::int64_t>(*b);
      if (auto* d = std::get_if<Argument::Decimal>(&v)) {
        // A decimal above the int64 maximum would turn negative in the cast, so it falls through
        // to the mismatch fault instead.
        if (d->value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
          return static_cast<std::int64_t>(d->value);
        }
      }
      return mismatch();
    case AttributeType::real:
      if (auto* r = std::get_if<double>(&v)) return *r;
      // An integer is widened to double, which is exact up to 2^53 in magnitude; beyond that it
      // may be rounded.
      if (auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
      return mismatch();
    case AttributeType::decimal:
      if (auto* d = std::get_if<Argument::Decimal>(&v)) return decimal_to_stored(d->value);
      // A negative integer has no unsigned form and ends in the mismatch fault. This depends on
      // the value and not just its type, so it can also arise in query_params for a shape that
      // compiled before.
      if (auto* i = std::get_if<std::int64_t>(&v); i && *i >= 0) return decimal_to_stored(static_cast<std::uint64_t>(*i));
      return mismatch();
    case AttributeType::date:
      if (auto* d = std::get_if<Date>(&v)) return date_to_stored(*d);
      return mismatch();
    case AttributeType::string:
      // The text is folded with the same options that compile_compare applies to the column side,
      // so both sides of the comparison have the same form.
      if (auto* s = std::get_if<std::string>(&v)) return options ? fold_text(*s, options) : *s;
      return mismatch();
    case AttributeType::data:
      if (auto* b = std::get_if<Bytes>(&v)) return *b;
      return mismatch();
    case AttributeType::uuid:
      if (auto* s = std::get_if<std::string>(&v)) {
        if (auto u = parse_uuid(*s)) return *u;
        // A text that is no UUID matches no stored UUID (those are 16 bytes).
        Bytes marker{0xFF};
        marker.insert(marker.end(), s->begin(), s->end());
        return marker;
      }
      return mismatch();
  }
  return mismatch();
}

// The row id an object argument compares as: an object of another table is never related, and
// id 0 matches nothing.
std::int64_t object_row(const Table* table, const Predicate::Node& n, size_t arg) {
  const Argument::Variant& v = n.arguments.at(arg).value();
  // The row number alone is not enough, since two tables may each have a row 7. An id of a foreign
  // table becomes 0: an equality then matches nothing, and an inequality matches every row.
  if (auto* id = std::get_if<ObjectId>(&v)) return id->table == table ? id->row : 0;
  query_fault("key path " + n.key_path + " compares a relationship with a " + argument_word(v));
}

// The LIMIT and OFFSET parameters of a windowed request (-1: no limit).
std::int64_t window_limit(const FetchRequest& request) {
  // The SQL of a windowed request always has both LIMIT and OFFSET, because SQLite has no OFFSET
  // without a LIMIT. An offset on its own therefore needs this -1.
  return request.limit_value() ? static_cast<std::int64_t>(*request.limit_value()) : std::int64_t{-1};
}
std::int64_t window_offset(const FetchRequest& request) {
  return static_cast<std::int64_t>(request.offset_value().value_or(0));
}

// The substring index's query of a CONTAINS argument, when its folding lets the index serve it.
std::optional<std::string> text_query_of(const Argument::Variant& v, unsigned options) {
  const auto* text = std::get_if<std::string>(&v);
  // The lookup text is folded both ways, so a comparison that asks for less folding cannot be
  // answered through it.
  if (!text || (options & fold_both) != fold_both) return std::nullopt;
  return text_grams_query(fold_text(*text, fold_both));
}

// True for a disjunction whose terms all compare with one and the same text.
bool shares_one_text(const Predicate::Node& n) {
  // A lone term gains nothing from sharing, so it is left to the ordinary path.
  if (n.kind != Predicate::Node::Kind::any_of || n.children.size() < 2) return false;
  const std::string* first = nullptr;
  for (const Predicate& child : n.children) {
    const Predicate::Node& c = child.node();
    // The operator is not looked at here; shared_text_index leaves that to text_index_of, which
    // insists on CONTAINS for each term.
    if (c.kind != Predicate::Node::Kind::compare || c.arguments.size() != 1) return false;
    const auto* text = std::get_if<std::string>(&c.arguments[0].value());
    if (!text || (first && *text != *first)) return false;
    first = text;
  }
  return true;
}

// One level of a query: a FROM item with its to-one joins.
struct Scope {
  std::string alias;
  const Entity* entity = nullptr;
  // Grows whenever a key path is resolved in this scope, so it may be put into the SQL only after
  // the last resolve.
  std::string joins;
  std::map<std::string, std::pair<std::string, const Entity*>> joined;  // key-path prefix → (alias, entity)
};

// What a key path ends in.
struct Operand {
  // Stays empty when the path ends in a to-many relationship, which has no single value to name.
  std::string expr;                            // SQL expression of the value (or of the object id)
  std::string owner_alias;                     // alias of the object that holds the final property
  const Entity* owner = nullptr;
  const Attribute* attribute = nullptr;        // attribute operand
  const Relationship* relationship = nullptr;  // relationship operand (to-one, or the to-many of any/count)
  const Table* object_table = nullptr;         // table of the objects an object operand compares with
};

// Holds the state of one compilation and is not reusable, since its alias and node counters run on
// through nested scopes. Entry i of params is described by entry i of sources, and both follow the
// order of the ? marks in the finished SQL.
class Compiler {
 public:
  std::vector<Value> params;
  std::vector<ParamSource> sources;
  // The tables and join tables the query touches, each listed once, including those reached only
  // through a join or a subquery.
  std::vector<const Table*> tables;
  std::vector<const JoinTable*> join_tables;
  bool text_indexes = true;  // substring indexes may name candidates
  // Set by the first index lookup of the query and left alone by later ones. The probe takes the
  // lookup text, found at params[text_probe_param], and a cap on the rows to count; -1 means the
  // query uses no index.
  std::string text_probe_sql;
  int text_probe_param = -1;

  // The substring index that can name the candidates of a CONTAINS[cd] on an attribute of the
  // row itself, or null.
  const TextIndex* text_index_of(const Predicate::Node& n, const Scope& scope) const {
    if (!text_indexes || n.kind != Predicate::Node::Kind::compare || n.op != CompareOp::contains) return nullptr;
    // Only the root row qualifies, because candidates() writes its condition on t0.id. A dotted
    // path ends in another row, and a nested scope has another alias.
    if (scope.alias != "t0" || n.arguments.size() != 1 || n.key_path.find('.') != std::string::npos) return nullptr;
    const Table* table = scope.entity->table();
    const Attribute* a = scope.entity->attribute(n.key_path);
    if (!table || !table->text_index || !a) return nullptr;
    const auto& covered = table->text_index->attributes;
    if (std::find(covered.begin(), covered.end(), a) == covered.end()) return nullptr;
    // A text that yields no index query leaves the comparison to the plain instr test.
    if (!text_query_of(n.arguments[0].value(), n.options)) return nullptr;
    return table->text_index;
  }

  // The index shared by every term of a disjunction on one text, or null.
  const TextIndex* shared_text_index(const Predicate::Node& n, const Scope& scope) const {
    if (!shares_one_text(n)) return nullptr;
    const TextIndex* shared = nullptr;
    for (const Predicate& child : n.children) {
      const TextIndex* text = text_index_of(child.node(), scope);
      // One term without an index, or with a different one, spoils the sharing: its matches could
      // lie outside the candidates of the others.
      if (!text || (shared && text != shared)) return nullptr;
      shared = text;
    }
    return shared;
  }

  // The condition that the row is among the candidates the index names for the text of
  // predicate node `node`.
  std::string candidates(const TextIndex& text, const Predicate::Node& n, int node) {
    const std::string fts = sql_name(text.name);
    // The optional is dereferenced unchecked, so callers must have got the index from
    // text_index_of or shared_text_index, which have made sure that the query exists.
    std::string p = bind(*text_query_of(n.arguments[0].value(), n.options),
                         {ParamSource::From::text_query, node, 0, nullptr, nullptr, n.options});
    if (text_probe_param < 0) {
      text_probe_param = static_cast<int>(params.size()) - 1;
      // The inner LIMIT stops the count at the cap, so a text found in very many rows does not
      // cost a full count.
      text_probe_sql = "SELECT count(*) FROM (SELECT 1 FROM " + fts + " WHERE " + fts + " MATCH ? LIMIT ?)";
    }
    return "t0.id IN (SELECT rowid FROM " + fts + " WHERE " + fts + " MATCH " + p + ")";
  }

  void reads(const Table& table) {
    if (std::find(tables.begin(), tables.end(), &table) == tables.end()) tables.push_back(&table);
  }
  void reads(const JoinTable& join) {
    if (std::find(join_tables.begin(), join_tables.end(), &join) == join_tables.end()) join_tables.push_back(&join);
  }

  std::string next_alias() { return "t" + std::to_string(alias_counter_++); }

  // Walks the path segment by segment; every segment but the last must be a to-one relationship
  // and adds or reuses a join. With fresh aliases, "owner.address.city" from t0 joins t1 for owner
  // and t2 for address, and yields t2."city".
  Operand resolve(Scope& scope, const std::string& path, bool allow_to_many) {
    Operand op;
    std::string alias = scope.alias;
    const Entity* entity = scope.entity;
    // An empty path stands for the object itself, compared by its row id.
    if (path.empty()) {
      op.expr = alias + ".id";
      op.owner_alias = alias;
      op.owner = entity;
      op.object_table = entity->table();
      return op;
    }
    size_t start = 0;
    std::string prefix;
    while (true) {
      size_t dot = path.find('.', start);
      std::string segment = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
      const bool last = dot == std::string::npos;
      const Property* p = entity->property(segment);
      if (!p) query_fault("entity " + entity->name() + " has no key " + segment + " (key path " + path + ")");
      if (last) {
        op.owner_alias = alias;
        op.owner = entity;
        if (p->attribute) {
          op.attribute = p->attribute;
          op.expr = alias + "." + sql_name(p->attribute->name);
          return op;
        }
        const Relationship& r = *p->relationship;
        op.relationship = &r;
        op.object_table = r.target->table();
        if (r.to_many) {
          if (!allow_to_many) query_fault("key path " + path + " ends in a to-many relationship; use any(), includes() or count()");
          return op;
        }
        // The key is a column of the row at hand, so the target's id can be compared without a
        // join.
        if (r.storage == LinkStorage::key_here) {
          op.expr = alias + "." + sql_name(r.name);
        } else {
          // The key is in the other row, so that row has to be joined to learn its id. Registering
          // the join under the full prefix lets a longer path through the same relationship share
          // it.
          auto [joined_alias, joined_entity] = join(scope, prefix.empty() ? segment : prefix + "." + segment, alias, r);
          (void)joined_entity;
          op.expr = joined_alias + ".id";
        }
        return op;
      }
      if (!p->relationship || p->relationship->to_many) {
        query_fault("key path " + path + " passes through " + segment + ", which is no to-one relationship");
      }
      prefix = prefix.empty() ? segment : prefix + "." + segment;
      auto [next_alias_name, next_entity] = join(scope, prefix, alias, *p->relationship);
      alias = next_alias_name;
      entity = next_entity;
      start = dot + 1;
    }
  }

  std::pair<std::string, const Entity*> join(Scope& scope, const std::string& prefix, const std::string& from_alias,
                                             const Relationship& r) {
    // Paths with a common beginning share one join: "owner.name" and "owner.age" both read the
    // same alias.
    auto it = scope.joined.find(prefix);
    if (it != scope.joined.end()) return it->second;
    const std::string a = next_alias();
    const Table& target = *r.target->table();
    reads(target);
    // A LEFT JOIN keeps rows whose relationship is absent. An inner join would drop them, and
    // "owner.name == nil" could no longer match an object without an owner.
    scope.joins += " LEFT JOIN " + sql_name(target.name) + " AS " + a + " ON ";
    if (r.storage == LinkStorage::key_here) {
      scope.joins += a + ".id = " + from_alias + "." + sql_name(r.name);
    } else {
      // The foreign key belongs to the inverse relationship, so r.inverse must be set for every
      // link that is not stored here.
      scope.joins += a + "." + sql_name(r.inverse->name) + " = " + from_alias + ".id";
    }
    auto entry = std::make_pair(a, r.target);
    scope.joined.emplace(prefix, entry);
    return entry;
  }

  // Adds to params and sources together to keep them in step. The ? marks are positional, so calls
  // must be made in the order in which their marks appear in the finished SQL.
  template <class T>
  std::string bind(T&& v, ParamSource source) {
    params.emplace_back(std::forward<T>(v));
    sources.push_back(source);
    return "?";
  }

  // Argument `arg` of node `node` in its stored form for the attribute.
  std::string bind_stored(const Attribute& a, const Predicate::Node& n, int node, size_t arg, unsigned options) {
    return bind(stored(a, n.arguments[arg].value(), n.key_path, options),
                {ParamSource::From::argument, node, static_cast<int>(arg), &a, nullptr, options});
  }

  std::string object_param(const Table* table, const Predicate::Node& n, int node, size_t arg) {
    return bind(object_row(table, n, arg), {ParamSource::From::object, node, static_cast<int>(arg), nullptr, table, 0});
  }

  std::string compile(const Predicate& predicate, Scope& scope) {
    const Predicate::Node& n = predicate.node();
    // The number is taken before the children are compiled. In "A AND (B OR C)" the conjunction is
    // 0, A is 1, the disjunction 2, B 3 and C 4; number_nodes has to arrive at the same numbers.
    const int node = visited_++;
    using K = Predicate::Node::Kind;
    switch (n.kind) {
      case K::constant: return n.constant ? "1" : "0";
      case K::all_of:
      case K::any_of: {
        // An empty conjunction holds for every row and an empty disjunction for none; empty
        // parentheses would not be valid SQL.
        if (n.children.empty()) return n.kind == K::all_of ? "1" : "0";
        if (const TextIndex* shared = text_suppressed_ ? nullptr : shared_text_index(n, scope)) {
          // One lookup for all the terms (their nodes follow this one).
          std::string text = "(" + candidates(*shared, n.children.front().node(), visited_) + " AND (";
          // Keeps each CONTAINS term from adding its own lookup of the same text. The terms are
          // all plain comparisons, as shares_one_text demands, so no nested disjunction can clear
          // the flag early.
          text_suppressed_ = true;
          for (size_t i = 0; i < n.children.size(); ++i) text += (i ? " OR " : "") + compile(n.children[i], scope);
          text_suppressed_ = false;
          return text + "))";
        }
        std::string text = "(";
        for (size_t i = 0; i < n.children.size(); ++i) {
          if (i) text += n.kind == K::all_of ? " AND " : " OR ";
          text += compile(n.children[i], scope);
        }
        return text + ")";
      }
      case K::negation:
        // NULL (an absent value compared) counts as false, so its complement is true.
        return "(NOT coalesce(" + compile(n.children.at(0), scope) + ", 0))";
      case K::compare: return compile_compare(n, scope, node);
      case K::any:
      case K::includes:
      case K::count: return compile_to_many(n, scope, node);
    }
    return "0";
  }

  std::string compile_compare(const Predicate::Node& n, Scope& scope, int node) {
    Operand op = resolve(scope, n.key_path, false);
    const std::string& path = n.key_path;
    // An IN with an empty list is legal and matches nothing; any other operator reads argument 0
    // and needs it to be there.
    if (n.arguments.empty() && n.op != CompareOp::in) query_fault("key path " + path + " compares with nothing");
    // IN sorts out its own nils in in_list, since they may stand beside real values.
    const bool nil = n.op != CompareOp::in && std::holds_alternative<std::monostate>(n.arguments[0].value());
    if (nil) {
      // In SQL "= NULL" is never true, so absence needs its own test.
      if (n.op == CompareOp::eq) return "(" + op.expr + " IS NULL)";
      if (n.op == CompareOp::ne) return "(" + op.expr + " IS NOT NULL)";
      query_fault("key path " + path + " can only be compared with nil for equality");
    }
    if (!op.attribute) {
      // A to-one relationship or the object itself: compared by identity.
      switch (n.op) {
        case CompareOp::eq: return "(" + op.expr + " = " + object_param(op.object_table, n, node, 0) + ")";
        // IS NOT counts an absent link as different from the object; with != the result would be
        // NULL and the row would be lost. The attribute case below does the same.
        case CompareOp::ne: return "(" + op.expr + " IS NOT " + object_param(op.object_table, n, node, 0) + ")";
        case CompareOp::in:
          return in_list(op.expr, n, [&](size_t arg) { return object_param(op.object_table, n, node, arg); });
        default: query_fault("key path " + path + " names a relationship, which can only be tested for (in)equality");
      }
    }
    const Attribute& a = *op.attribute;
    // Checked after the nil case on purpose: whether a value is present can be told without
    // decrypting it, while its order or equality cannot be read from the stored form.
    if (a.encrypted()) query_fault("key path " + path + " names an encrypted attribute, which can only be compared with nil");
    unsigned options = n.options & fold_both;
    if (options && a.type != AttributeType::string) query_fault("key path " + path + ": folding applies to strings only");
    std::string lhs = op.expr;
    if (options) {
      // The stored folded column serves only when both foldings are asked for. Otherwise the value
      // is folded row by row with nova_fold, which is no SQLite built-in and must be registered on
      // the connection.
      lhs = (options == fold_both && a.fold_column >= 0)
                ? op.owner_alias + "." + sql_name(a.name + "__fold")
                : "nova_fold(" + op.expr + ", " + std::to_string(options) + ")";
    }
    // Each call binds the argument once more, so it must be called exactly once for each ? that is
    // written.
    auto value = [&] { return bind_stored(a, n, node, 0, options); };
    switch (n.op) {
      case CompareOp::eq: return "(" + lhs + " = " + value() + ")";
      case CompareOp::ne: return "(" + lhs + " IS NOT " + value() + ")";
      case CompareOp::lt: return "(" + lhs + " < " + value() + ")";
      case CompareOp::le: return "(" + lhs + " <= " + value() + ")";
      case CompareOp::gt: return "(" + lhs + " > " + value() + ")";
      case CompareOp::ge: return "(" + lhs + " >= " + value() + ")";
      case CompareOp::in: return in_list(lhs, n, [&](size_t arg) { return bind_stored(a, n, node, arg, options); });
      case CompareOp::begins_with: {
        if (a.type != AttributeType::string) query_fault("key path " + path + ": BEGINSWITH applies to strings only");
        // The pattern stands twice in the SQL and needs two parameters. For "ab" the test is
        // substr(x, 1, 2) = "ab", which, unlike LIKE, gives % and _ no special meaning.
        std::string first = value();
        std::string second = value();
        return "(substr(" + lhs + ", 1, length(" + first + ")) = " + second + ")";
      }
      case CompareOp::contains: {
        if (a.type != AttributeType::string) query_fault("key path " + path + ": CONTAINS applies to strings only");
        const TextIndex* text = text_suppressed_ ? nullptr : text_index_of(n, scope);
        // The index only narrows the rows and the instr test still decides. The lookup is built
        // first because its ? comes before the one of instr.
        std::string lookup = text ? candidates(*text, n, node) + " AND " : std::string();
        return "(" + lookup + "instr(" + lhs + ", " + value() + ") > 0)";
      }
    }
    return "0";
  }

  // lhs IN (values); a nil among the values matches absent ones. bind_one takes the index of
  // an argument.
  template <class BindOne>
  std::string in_list(const std::string& lhs, const Predicate::Node& n, BindOne bind_one) {
    std::vector<size_t> values;
    bool nil = false;
    for (size_t i = 0; i < n.arguments.size(); ++i) {
      if (std::holds_alternative<std::monostate>(n.arguments[i].value())) {
        nil = true;
      } else {
        values.push_back(i);
      }
    }
    // The largest list, 30000 values, is padded to 30720, which leaves 2046 of SQLite's 32766
    // parameters for the rest of the query.
    if (values.size() > 30000) query_fault("key path " + n.key_path + ": an IN list holds at most 30000 values");
    std::string text = "(";
    if (!values.empty()) {
      const size_t padded = padded_list_size(values.size());
      text += lhs + " IN (";
      // Spare places repeat the last value, which does not change what IN matches. Five values
      // fill eight marks, with the fifth bound four times, so lists of 5 to 8 values share one SQL
      // text.
      for (size_t i = 0; i < padded; ++i) text += (i ? "," : "") + bind_one(values[std::min(i, values.size() - 1)]);
      text += ")";
    }
    // IN never matches NULL, so a nil in the list becomes a separate test: 7 and nil give "(x IN
    // (?) OR x IS NULL)".
    if (nil) text += std::string(values.empty() ? "" : " OR ") + lhs + " IS NULL";
    if (values.empty() && !nil) text += "0";
    return text + ")";
  }

  // Writes a correlated subquery over the members, tied to the owning row through the foreign key
  // or the join table. any and includes ask whether a member exists, count compares the number of
  // members.
  std::string compile_to_many(const Predicate::Node& n, Scope& scope, int node) {
    Operand op = resolve(scope, n.key_path, true);
    if (!op.relationship || !op.relationship->to_many) {
      query_fault("key path " + n.key_path + " is no to-many relationship");
    }
    const Relationship& r = *op.relationship;
    const Table& target = *r.target->table();
    reads(target);
    if (r.join) reads(*r.join);
    // The members get a scope of their own, so joins needed by the inner predicate end up inside
    // the subquery and not in the outer FROM.
    Scope inner;
    inner.alias = next_alias();
    inner.entity = r.target;
    std::string from;
    std::string link;
    if (r.storage == LinkStorage::key_there) {
      from = sql_name(target.name) + " AS " + inner.alias;
      link = inner.alias + "." + sql_name(r.inverse->name) + " = " + op.owner_alias + ".id";
    } else {
      const std::string j = next_alias();
      // join_source tells which column of the join table holds this side's ids; the other column
      // leads to the member.
      const char* mine = r.join_source ? "source" : "target";
      const char* other = r.join_source ? "target" : "source";
      from = sql_name(r.join->name) + " AS " + j + " JOIN " + sql_name(target.name) + " AS " + inner.alias + " ON " +
             inner.alias + ".id = " + j + "." + other;
      link = j + "." + mine + " = " + op.owner_alias + ".id";
    }
    // The target table may also hold entities that are not the relationship's target or a
    // descendant of it.
    std::string kinds = kind_filter(*r.target, inner.alias, true);
    if (!kinds.empty()) link += " AND " + kinds;

    using K = Predicate::Node::Kind;
    if (n.kind == K::any) {
      // Must run before inner.joins is read on the next line, because compiling the member
      // predicate is what fills it.
      std::string member = compile(n.children.at(0), inner);
      return "EXISTS (SELECT 1 FROM " + from + inner.joins + " WHERE " + link + " AND " + member + ")";
    }
    if (n.kind == K::includes) {
      if (n.arguments.empty() || !std::holds_alternative<ObjectId>(n.arguments[0].value())) {
        query_fault("key path " + n.key_path + ": includes() takes an object");
      }
      std::string p = object_param(&target, n, node, 0);
      return "EXISTS (SELECT 1 FROM " + from + " WHERE " + link + " AND " + inner.alias + ".id = " + p + ")";
    }
    // Indexed by CompareOp, whose first six values must therefore stay eq, ne, lt, le, gt and ge
    // in this order; later operators are refused below.
    static const char* ops[] = {"=", "!=", "<", "<=", ">", ">="};
    const auto index = static_cast<size_t>(n.op);
    if (index >= 6) query_fault("key path " + n.key_path + ": a count compares with =, !=, <, <=, > or >=");
    std::string p = bind(n.count, {ParamSource::From::count, node});
    // COUNT gives 0 and not NULL for an object without members, so a comparison with 0 finds such
    // objects.
    return "((SELECT COUNT(*) FROM " + from + " WHERE " + link + ") " + ops[index] + " " + p + ")";
  }

 private:
  // Starts at 1 because t0 is the root row.
  int alias_counter_ = 1;
  int visited_ = 0;  // predicate nodes compiled so far
  bool text_suppressed_ = false;  // inside a disjunction that looked its text up already
};

}  // namespace

namespace {

// True when a term of the predicate's top-level conjunction ties the object itself to given
// objects ("self == x", "self IN (...)").
bool names_objects(const Predicate& predicate) {
  const Predicate::Node& n = predicate.node();
  using K = Predicate::Node::Kind;
  // Only conjunctions are searched, because there a single such term limits the whole result.
  // Under OR or NOT it would not, so those count as naming nothing.
  if (n.kind == K::all_of) {
    for (const Predicate& child : n.children) {
      if (names_objects(child)) return true;
    }
    return false;
  }
  // An empty key path is the object itself, as in resolve.
  if (n.kind != K::compare || !n.key_path.empty() || (n.op != CompareOp::eq && n.op != CompareOp::in)) return false;
  return std::any_of(n.arguments.begin(), n.arguments.end(),
                     [](const Argument& a) { return std::holds_alternative<ObjectId>(a.value()); });
}

}  // namespace

// Compiles the predicate first, then sort keys and prefetches, which may add joins to the same
// root scope, and puts the SQL together at the end. The window's parameters come last because
// LIMIT and OFFSET end the text.
QueryPlan compile_fetch(const Entity& entity, const FetchRequest& request, QueryShape shape, bool text_indexes) {
  if (!entity.table()) query_fault("entity " + entity.name() + " is abstract and has no objects of its own");
  const bool count_only = shape == QueryShape::count;
  Compiler compiler;
  // Given objects are found directly by their ids, so an index lookup would be extra work.
  compiler.text_indexes = text_indexes && !(request.predicate() && names_objects(*request.predicate()));
  Scope root;
  root.alias = "t0";
  root.entity = &entity;
  std::vector<std::string> terms;
  std::string kinds = kind_filter(entity, "t0", request.includes_subentities());
  if (!kinds.empty()) terms.push_back(kinds);
  if (request.predicate()) terms.push_back(compiler.compile(*request.predicate(), root));

  QueryPlan q;
  q.shape = shape;
  std::string order;
  std::string key_columns;
  bool last_ascending = true;
  for (const SortKey& key : request.sort()) {
    Operand op = compiler.resolve(root, key.key_path, false);
    if (!op.attribute) query_fault("sort key " + key.key_path + " is no attribute");
    if (op.attribute->encrypted()) query_fault("sort key " + key.key_path + " is encrypted");
    order += (order.empty() ? "" : ", ") + op.expr + (key.ascending ? " ASC" : " DESC");
    key_columns += ", " + op.expr;
    // Kept in the order of the sort keys: for the sort_keys shape, key i is result column i + 1,
    // after the id.
    q.key_kinds.push_back(cell_kind(op.attribute->owner->table()->columns[op.attribute->column]));
    // The id that breaks ties runs in the direction of the last key: one descending key gives "key
    // DESC, t0.id DESC", and no key at all gives "t0.id ASC".
    last_ascending = key.ascending;
  }
  // Rows that tie keep the order of their ids, so that windows of a list do not overlap.
  order += std::string(order.empty() ? "" : ", ") + "t0.id" + (last_ascending ? " ASC" : " DESC");

  const Table& table = *entity.table();
  std::string select;
  if (count_only) {
    // A plain count can be taken directly. With a window the inner query just yields one row for
    // each object, and the wrapper added further down counts them.
    select = !request.limit_value() && !request.offset_value() ? "SELECT COUNT(*)" : "SELECT 1";
  } else if (shape == QueryShape::sort_keys) {
    select = "SELECT t0.id" + key_columns;
  } else {
    select = "SELECT " + select_list(table, "t0");
  }
  if (shape == QueryShape::objects) {
    // First result column after the root's own. With 5 loaded columns the first joined object
    // starts at 7; if that one has 3, the next starts at 12.
    int next_column = 2 + static_cast<int>(table.loaded_columns.size());
    // Kept apart from root.joined: a join made for the predicate or the order exists there
    // already, but its columns have not been selected yet.
    std::map<std::string, int> selected;  // key-path prefix → its joined load
    for (const std::string& path : request.prefetches()) {
      const Entity* current = &entity;
      std::string alias = "t0";
      std::string prefix;
      // Index in q.joined of the object the next link starts from, or -1 for the root. For the
      // path "a.b", a gets owner -1 and b gets the index of a.
      int owner = -1;
      bool joined = true;
      size_t start = 0;
      while (true) {
        const size_t dot = path.find('.', start);
        const std::string segment = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        const Relationship* r = current->relationship(segment);
        if (!r) query_fault("prefetch key path " + path + ": " + current->name() + " has no relationship " + segment);
        // Joining a to-many would repeat the root row for each member, so the walk ends here and
        // the path is marked as not joined. To-one links before this point stay joined.
        if (r->to_many) {
          joined = false;
          break;
        }
        prefix = prefix.empty() ? segment : prefix + "." + segment;
        auto [next_alias, target] = compiler.join(root, prefix, alias, *r);
        // The index is taken before the push_back below, so it is the position the new entry will
        // have. A prefix already selected by an earlier path keeps its entry and adds no columns.
        auto [load, added] = selected.try_emplace(prefix, static_cast<int>(q.joined.size()));
        if (added) {
          const Table& t = *target->table();
          select += ", " + select_list(t, next_alias);
          q.joined.push_back({&t, next_column, r, owner});
          next_column += 2 + static_cast<int>(t.loaded_columns.size());
        }
        owner = load->second;
        alias = next_alias;
        current = target;
        if (dot == std::string::npos) break;
        start = dot + 1;
      }
      // One flag for each prefetch path, in the request's order.
      q.prefetch_joined.push_back(joined);
    }
  }
  // Must come before the lists are moved into the plan on the next lines.
  compiler.reads(table);
  q.tables = std::move(compiler.tables);
  q.join_tables = std::move(compiler.join_tables);
  q.sql = select + " FROM " + sql_name(table.name) + " AS t0";
  // Without this SQLite may walk an index of the predicate or the order instead of looking the
  // few named rows up by id.
  if (request.predicate() && names_objects(*request.predicate())) q.sql += " NOT INDEXED";
  // Placed after the sort keys and prefetches have been resolved, as they can add joins too.
  q.sql += root.joins;
  if (!terms.empty()) {
    q.sql += " WHERE ";
    for (size_t i = 0; i < terms.size(); ++i) q.sql += (i ? " AND " : "") + terms[i];
  }
  q.params = std::move(compiler.params);
  q.text_probe_sql = std::move(compiler.text_probe_sql);
  q.text_probe_param = compiler.text_probe_param;
  const bool windowed = request.limit_value() || request.offset_value();
  if (!count_only) q.sql += " ORDER BY " + order;
  if (windowed) {
    if (count_only) q.sql += " ORDER BY " + order;
    // Both marks are written even if just one of the two is set; the values and their sources are
    // appended in the same order.
    q.sql += " LIMIT ? OFFSET ?";
    q.params.emplace_back(window_limit(request));
    q.params.emplace_back(window_offset(request));
    compiler.sources.push_back({ParamSource::From::limit});
    compiler.sources.push_back({ParamSource::From::offset});
  }
  // LIMIT applied to a COUNT would act on its single result row, so the window goes inside. With
  // 50 matches, limit 20 and offset 40, the count is 10.
  if (count_only && windowed) q.sql = "SELECT COUNT(*) FROM (" + q.sql + ")";
  q.sources = std::move(compiler.sources);
  return q;
}

namespace {

// The predicate's nodes in the order the compiler numbers them.
void number_nodes(const Predicate::Node& n, std::vector<const Predicate::Node*>& nodes) {
  // Parent before children, descending into the same kinds as Compiler::compile. A new kind with
  // children must be added in both places, or the node numbers in the sources will point at the
  // wrong nodes.
  nodes.push_back(&n);
  using K = Predicate::Node::Kind;
  switch (n.kind) {
    case K::all_of:
    case K::any_of:
      for (const Predicate& child : n.children) number_nodes(child.node(), nodes);
      break;
    case K::negation:
    case K::any: number_nodes(n.children.at(0).node(), nodes); break;
    default: break;
  }
}

// Copies the bytes as they lie in memory, so T must be trivially copyable. Pointers among them
// make the key meaningful only within the running process.
template <class T>
void append_raw(std::string& key, const T& value) {
  key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Describes a node by what shapes its SQL and leaves out the values that are merely bound, such as
// a text, a row id or a count.
void append_shape(std::string& key, const Predicate::Node& n) {
  key += static_cast<char>(n.kind);
  key += static_cast<char>(n.constant);
  key += static_cast<char>(n.op);
  key += static_cast<char>(n.options);
  key += n.key_path;
  key += '\x1f';
  // Writing the number before the arguments, and likewise before the children, keeps different
  // trees from running together into the same bytes.
  append_raw(key, n.arguments.size());
  for (const Argument& a : n.arguments) {
    // The type matters because nil compiles to IS NULL and binds nothing, while a value adds a
    // parameter.
    key += static_cast<char>(a.value().index());
    if (const auto* id = std::get_if<ObjectId>(&a.value())) append_raw(key, id->table);
  }
  append_raw(key, n.children.size());
  using K = Predicate::Node::Kind;
  // What decides whether a substring index serves the node.
  if (n.kind == K::compare && n.op == CompareOp::contains && n.arguments.size() == 1) {
    // Two texts on the same path can need different SQL, one with an index lookup and one without,
    // so the outcome is part of the key.
    key += static_cast<char>(text_query_of(n.arguments[0].value(), n.options).has_value());
  }
  // Equal texts allow one shared lookup and different ones do not, although the texts themselves
  // are not in the key.
  if (n.kind == K::any_of) key += static_cast<char>(shares_one_text(n));
  switch (n.kind) {
    case K::all_of:
    case K::any_of:
      for (const Predicate& child : n.children) append_shape(key, child.node());
      break;
    case K::negation:
    case K::any: append_shape(key, n.children.at(0).node()); break;
    default: break;
  }
}

}  // namespace

void query_shape_key(const Entity& entity, const FetchRequest& request, QueryShape shape, bool text_indexes,
                     std::string& key) {
  // The caller's string is overwritten, so one buffer can be used for many requests.
  key.clear();
  // The entity is identified by its address and must stay in place as long as keys made from it
  // are in use.
  append_raw(key, &entity);
  key += static_cast<char>(shape);
  key += static_cast<char>(text_indexes);
  key += static_cast<char>(request.includes_subentities());
  // Only the presence of limit and offset counts; their values are bound, so pages of one list
  // share a plan.
  key += static_cast<char>(request.limit_value().has_value());
  key += static_cast<char>(request.offset_value().has_value());
  for (const SortKey& sort : request.sort()) {
    key += sort.key_path;
    // The mark ends the key path and gives its direction at once.
    key += sort.ascending ? '\x1d' : '\x1c';
  }
  key += '\x1e';
  for (const std::string& path : request.prefetches()) {
    key += path;
    key += '\x1e';
  }
  if (request.predicate()) append_shape(key, request.predicate()->node());
}

// The request must have the shape the plan was compiled from, because the sources refer to
// predicate nodes and arguments by position.
std::vector<Value> query_params(const QueryPlan& query, const FetchRequest& request) {
  // A buffer of the thread's: this runs for every fetch of a known shape.
  thread_local std::vector<const Predicate::Node*> nodes;
  // The pointers left from the previous call belong to another request's predicate and must not be
  // read.
  nodes.clear();
  if (request.predicate()) number_nodes(request.predicate()->node(), nodes);
  std::vector<Value> params;
  params.reserve(query.sources.size());
  for (const ParamSource& source : query.sources) {
    switch (source.from) {
      case ParamSource::From::argument: {
        const Predicate::Node& n = *nodes.at(static_cast<size_t>(source.node));
        // Goes through the same conversion as the first compilation, so a value that does not fit
        // its attribute still throws here.
        params.push_back(stored(*source.attribute, n.arguments.at(static_cast<size_t>(source.argument)).value(),
                                n.key_path, source.options));
        break;
      }
      case ParamSource::From::object:
        params.emplace_back(
            object_row(source.table, *nodes.at(static_cast<size_t>(source.node)), static_cast<size_t>(source.argument)));
        break;
      case ParamSource::From::count: params.emplace_back(nodes.at(static_cast<size_t>(source.node))->count); break;
      case ParamSource::From::text_query: {
        const Predicate::Node& n = *nodes.at(static_cast<size_t>(source.node));
        // value() relies on the shape key having recorded that the index can serve this text; for
        // a request of another shape it could throw.
        params.emplace_back(text_query_of(n.arguments.at(static_cast<size_t>(source.argument)).value(), source.options).value());
        break;
      }
      case ParamSource::From::limit: params.emplace_back(window_limit(request)); break;
      case ParamSource::From::offset: params.emplace_back(window_offset(request)); break;
    }
  }
  return params;
}

}  // namespace nova::data::detail
