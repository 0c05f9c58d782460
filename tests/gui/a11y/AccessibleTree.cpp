/*
 * Runs a Python helper on this process's own id and turns its tab-separated output into a flat
 * list of nodes, which the queries then filter. The helper's end is reported by a callback into a
 * Reading that read() holds, while read() keeps the main loop turning. Nesting survives only as
 * each node's depth, so the nodes must stay in the order they were printed: unnamed_controls()
 * relies on it to tell which nodes lie inside another.
 */
#include "AccessibleTree.h"

#include "guisupport/GuiTest.h"

#include <gio/gio.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <sstream>

namespace nova::test {

namespace {

struct Reading {
  // Set on failure too, since read() waits for this flag alone; succeeded tells the outcomes
  // apart.
  bool done = false;
  std::string out;
  std::string err;
  bool succeeded = false;
};

void on_communicated(GObject* source, GAsyncResult* result, gpointer data) {
  auto* reading = static_cast<Reading*>(data);
  char* out = nullptr;
  char* err = nullptr;
  GError* error = nullptr;
  auto* process = G_SUBPROCESS(source);
  if (g_subprocess_communicate_utf8_finish(process, result, &out, &err, &error)) {
    reading->out = out ? out : "";
    reading->err = err ? err : "";
    // The finish call succeeds once the output is collected, even when the script exited with an
    // error, so the exit status is asked for separately.
    reading->succeeded = g_subprocess_get_successful(process);
  } else {
    reading->err = error ? error->message : "communication failed";
    g_clear_error(&error);
  }
  g_free(out);
  g_free(err);
  reading->done = true;
}

}  // namespace

AccessibleTree AccessibleTree::read() {
  AccessibleTree tree;
  const std::string pid = std::to_string(getpid());
  GError* error = nullptr;
  // The system's interpreter: python3-pyatspi is installed for it (a python3 earlier on the PATH
  // may be another).
  GSubprocess* process =
      g_subprocess_new(static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE),
                       &error, "/usr/bin/python3", NOVA_ATSPI_TREE_SCRIPT, pid.c_str(), nullptr);
  if (!process) {
    tree.error_ = error ? error->message : "python3 did not start";
    g_clear_error(&error);
    return tree;
  }
  Reading reading;
  g_subprocess_communicate_utf8_async(process, nullptr, nullptr, on_communicated, &reading);
  // The reader asks this process over the bus: the main loop runs until it has all it wanted.
  if (!wait_until([&] { return reading.done; }, std::chrono::seconds(120))) {
    g_subprocess_force_exit(process);
    // The callback writes into reading, a local of this function, so the killed helper gets time
    // to report back before the function returns.
    wait_until([&] { return reading.done; }, std::chrono::seconds(10));
    tree.error_ = "the reader did not finish";
  }
  g_object_unref(process);
  if (!reading.succeeded) {
    // A timeout message set above wins over whatever the killed script left on its error stream.
    if (tree.error_.empty()) tree.error_ = reading.err.empty() ? "the reader failed" : reading.err;
    return tree;
  }
  std::istringstream lines(reading.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Each pass cuts out the text before the next tab, and the rest of the line becomes the last
    // field. Three tabs therefore give four fields, and a line ending in its third tab has an
    // empty description.
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
      fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    // Lines without exactly four fields are skipped; in the others the first must start with a
    // number, or std::stoi throws.
    if (fields.size() != 4) continue;
    tree.nodes_.push_back({std::stoi(fields[0]), fields[1], fields[2], fields[3]});
  }
  return tree;
}

std::vector<AccessibleNode> AccessibleTree::with_role(const std::string& role) const {
  std::vector<AccessibleNode> found;
  for (const AccessibleNode& node : nodes_) {
    if (node.role == role) found.push_back(node);
  }
  return found;
}

std::optional<AccessibleNode> AccessibleTree::find(const std::string& role, const std::string& name) const {
  for (const AccessibleNode& node : nodes_) {
    if (node.role == role && node.name == name) return node;
  }
  return std::nullopt;
}

std::vector<AccessibleNode> AccessibleTree::unnamed_controls() const {
  static const std::set<std::string> controls = {"push button", "toggle button", "check box", "radio button",
                                                 "combo box",   "text",          "entry",     "password text",
                                                 "list",        "tree",          "table",     "spin button",
                                                 "slider",      "menu item",     "link"};
  // A widget class's name: "gtkmm__GtkButton", "GtkImage", "WebKitWebView".
  static const std::regex class_name("(gtkmm__)?(Gtk|WebKit)[A-Z][A-Za-z]*");
  std::vector<AccessibleNode> found;
  int inside_named_combo = -1;  // the depth of that combo box, while in it
  for (const AccessibleNode& node : nodes_) {
    // A named combo box at depth 4 hides the nodes at depth 5 and deeper that follow it; the next
    // node at depth 4 or less ends the skipping and is checked itself.
    if (inside_named_combo >= 0 && node.depth > inside_named_combo) continue;
    inside_named_combo = -1;
    // The whole name has to match, so "GtkImage" counts as unnamed but "GtkImage preview" does
    // not.
    const bool unnamed = node.name.empty() || std::regex_match(node.name, class_name);
    if (node.role == "combo box" && !unnamed) inside_named_combo = node.depth;
    if (controls.contains(node.role) && unnamed) found.push_back(node);
  }
  return found;
}

std::string AccessibleTree::dump() const {
  std::string text = error_.empty() ? "" : "error: " + error_ + "\n";
  for (const AccessibleNode& node : nodes_) {
    text += std::string(static_cast<std::size_t>(node.depth) * 2, ' ') + node.role + " '" + node.name + "'";
    if (!node.description.empty()) text += " (" + node.description + ")";
    text += "\n";
  }
  return text;
}

}  // namespace nova::test
