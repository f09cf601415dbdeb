// The process entry point: the program draws with Qt and runs ShellMain.
#include "platform/ui/view.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  tvx::ui::UseQtView();
  return ShellMain(argc, argv);
}
