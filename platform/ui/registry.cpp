// Callbacks by name. Registration happens during static initialisation, so the table is a
// function-local static with its own lock (it must exist before any other global is built).
#include <map>
#include <mutex>
#include <string>

#include "platform/ui/internal.h"

namespace tvx::ui::detail {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, CtrlCallbackPtr> ctrl;
  std::map<std::string, PanelCallbackPtr> panel;
  std::map<std::string, MenuCallbackPtr> menu;
};

Registry& registry() {
  static Registry r;
  return r;
}

template <typename Fn>
int add(std::map<std::string, Fn>& table, const char* name, Fn fn) {
  if (!name || !*name || !fn) return UIE_BAD_VALUE;
  std::lock_guard g(registry().mutex);
  auto [it, added] = table.emplace(name, fn);
  return added || it->second == fn ? 0 : UIE_BAD_VALUE;   // the same function twice is no conflict
}

template <typename Fn>
Fn lookup(std::map<std::string, Fn>& table, const std::string& name) {
  std::lock_guard g(registry().mutex);
  auto it = table.find(name);
  return it == table.end() ? nullptr : it->second;
}

}  // namespace

CtrlCallbackPtr findCtrlCallback(const std::string& name) { return lookup(registry().ctrl, name); }
PanelCallbackPtr findPanelCallback(const std::string& name) { return lookup(registry().panel, name); }
MenuCallbackPtr findMenuCallback(const std::string& name) { return lookup(registry().menu, name); }

}  // namespace tvx::ui::detail

using namespace tvx::ui::detail;

int RegisterCtrlCallback(const char* name, CtrlCallbackPtr fn) { return add(registry().ctrl, name, fn); }
int RegisterPanelCallback(const char* name, PanelCallbackPtr fn) { return add(registry().panel, name, fn); }
int RegisterMenuCallback(const char* name, MenuCallbackPtr fn) { return add(registry().menu, name, fn); }

bool IsCallbackRegistered(const char* name) {
  if (!name) return false;
  std::string n(name);
  return findCtrlCallback(n) || findPanelCallback(n) || findMenuCallback(n);
}
