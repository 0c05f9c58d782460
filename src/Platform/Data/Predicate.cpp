#include "Platform/Data/Predicate.h"

namespace nova::data {

namespace {

std::shared_ptr<Predicate::Node> make(Predicate::Node::Kind kind) {
  auto n = std::make_shared<Predicate::Node>();
  n->kind = kind;
  return n;
}

}  // namespace

Predicate::Predicate() : node_(make(Node::Kind::constant)) {}

Predicate Predicate::constant(bool value) {
  auto n = make(Node::Kind::constant);
  n->constant = value;
  return Predicate(n);
}

Predicate operator&&(const Predicate& a, const Predicate& b) {
  auto n = make(Predicate::Node::Kind::all_of);
  for (const Predicate* p : {&a, &b}) {
    if (p->node().kind == Predicate::Node::Kind::all_of) {
      n->children.insert(n->children.end(), p->node().children.begin(), p->node().children.end());
    } else {
      n->children.push_back(*p);
    }
  }
  return Predicate(n);
}

Predicate operator||(const Predicate& a, const Predicate& b) {
  auto n = make(Predicate::Node::Kind::any_of);
  for (const Predicate* p : {&a, &b}) {
    if (p->node().kind == Predicate::Node::Kind::any_of) {
      n->children.insert(n->children.end(), p->node().children.begin(), p->node().children.end());
    } else {
      n->children.push_back(*p);
    }
  }
  return Predicate(n);
}

Predicate operator!(const Predicate& p) {
  auto n = make(Predicate::Node::Kind::negation);
  n->children.push_back(p);
  return Predicate(n);
}

Predicate Key::compare(CompareOp op, const Argument& v, unsigned options) const {
  auto n = make(Predicate::Node::Kind::compare);
  n->key_path = path_;
  n->op = op;
  n->options = options;
  n->arguments.push_back(v);
  return Predicate(n);
}

Predicate Key::equals(const std::string& text, unsigned options) const { return compare(CompareOp::eq, text, options); }

Predicate Key::in(std::vector<Argument> values, unsigned options) const {
  auto n = make(Predicate::Node::Kind::compare);
  n->key_path = path_;
  n->op = CompareOp::in;
  n->options = options;
  n->arguments = std::move(values);
  return Predicate(n);
}

Predicate Key::begins_with(const std::string& text, unsigned options) const {
  return compare(CompareOp::begins_with, text, options);
}

Predicate Key::contains(const std::string& text, unsigned options) const {
  return compare(CompareOp::contains, text, options);
}

Predicate Key::any(const Predicate& member) const {
  auto n = make(Predicate::Node::Kind::any);
  n->key_path = path_;
  n->children.push_back(member);
  return Predicate(n);
}

Predicate Key::includes(const Argument& member) const {
  auto n = make(Predicate::Node::Kind::includes);
  n->key_path = path_;
  n->arguments.push_back(member);
  return Predicate(n);
}

CountKey Key::count() const { return CountKey(path_); }

Predicate CountKey::compare(CompareOp op, std::int64_t count) const {
  auto n = make(Predicate::Node::Kind::count);
  n->key_path = path_;
  n->op = op;
  n->count = count;
  return Predicate(n);
}

}  // namespace nova::data
