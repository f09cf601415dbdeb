// Pop-ups and file dialogs as requests to the view, and the date and time of console lines.
#include <cmath>
#include <cstdio>
#include <ctime>
#include <future>
#include <sys/time.h>

#include "platform/ui/internal.h"

using namespace tvx::ui;
using namespace tvx::ui::detail;

namespace {

// The view answers on the main thread; a worker's request is carried there and waited for.
PopupAnswer ask(PopupRequest request) {
  {
    Lock l;
    // The language is copied under the lock, and the lock is released before the pop-up is shown,
    // so the state is not held while the request waits for an answer.
    request.language = l.s.textLanguage;
  }
  View* v = view();
  // The view is called directly when it accepts pop-ups from any thread, or when the caller acts
  // as the main thread.
  if (v->PopupsFromAnyThread() || actsAsMainThread()) return v->ShowPopup(request);
  // The promise is shared because the posted lambda holds a copy of it; f.get() blocks this worker
  // until the main thread has set the answer.
  auto answer = std::make_shared<std::promise<PopupAnswer>>();
  std::future<PopupAnswer> f = answer->get_future();
  post([request, answer] { answer->set_value(view()->ShowPopup(request)); });
  return f.get();
}

// At most `limit` bytes of a text, its middle left out: a path too long to use, shortened so
// that the message naming it stays on the screen.
std::string middleOut(const std::string& text, std::size_t limit) {
  // For example, a 300-byte path with limit 120 keeps bytes 0 to 59 and 240 to the end, with an
  // ellipsis between them. Both cut points are moved back to the first byte of a UTF-8 character.
  if (text.size() <= limit) return text;
  auto cut = [&](std::size_t at) {   // back to the start of a UTF-8 character
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return at;
  };
  const std::size_t head = cut(limit / 2), tail = cut(text.size() - limit / 2);
  return text.substr(0, head) + "\u2026" + text.substr(tail);
}

int fileDialog(PopupRequest r, char* pathName, std::size_t size) {
  r.kind = PopupRequest::Kind::FileSelect;
  PopupAnswer a = ask(r);
  // The buffer is emptied first, so every refusal leaves an empty string in it.
  if (pathName && size) pathName[0] = 0;
  // A cancelled dialog and an empty path are both treated as no selection.
  if (a.result == VAL_NO_FILE_SELECTED || a.path.empty()) return VAL_NO_FILE_SELECTED;
  // A path that does not fit the caller's buffer (the system's limit for the program's own)
  // would name another file if cut: the person is told, and nothing is chosen.
  if (!pathName || a.path.size() >= size) {
    // A language tag starting with "zh" selects the Chinese message.
    const bool chinese = r.language.rfind("zh", 0) == 0;
    char text[512];
    // The limit shown is size - 1, since one byte is kept for the terminator; for example, a
    // 300-byte path and a 260-byte buffer report 300 and 259.
    std::snprintf(text, sizeof text,
                  chinese ? "路径太长（%zu 字节，最多 %zu 字节），无法使用：\n%s"
                          : "The path is too long to use (%zu bytes, at most %zu):\n%s",
                  a.path.size(), size ? size - 1 : 0, middleOut(a.path, 120).c_str());
    MessagePopup(chinese ? "文件" : "File", text);
    return VAL_NO_FILE_SELECTED;
  }
  copyText(a.path, pathName, size);
  // The view's own result code is passed back to the caller.
  return a.result;
}

}  // namespace

int MessagePopup(const char* title, const char* message) {
  PopupRequest r;
  r.kind = PopupRequest::Kind::Message;
  r.title = title ? title : "";
  r.text = message ? message : "";
  // The answer is ignored, and the function always returns 0.
  ask(r);
  return 0;
}

int ConfirmPopup(const char* title, const char* message) {
  PopupRequest r;
  r.kind = PopupRequest::Kind::YesNo;
  r.title = title ? title : "";
  r.text = message ? message : "";
  // Any non-zero result from the view counts as yes.
  return ask(r).result ? 1 : 0;
}

int MessageBoxA(void* owner, const char* text, const char* caption, unsigned style) {
  (void)owner;
  // The low four bits of style choose the buttons. Only MB_YESNO asks a question; every other
  // style shows a message and returns IDOK, and owner is not used.
  if ((style & 0xF) == MB_YESNO) return ConfirmPopup(caption, text) ? IDYES : IDNO;
  MessagePopup(caption, text);
  return IDOK;
}

namespace {

PopupRequest fileRequest(const char* defaultDirectory, const char* defaultFileSpec, const char* fileTypeList,
                         const char* title, int buttonLabel, int restrictDirectory, int restrictExtension) {
  // Null texts become empty strings, and the restriction flags become true for any non-zero value.
  PopupRequest r;
  r.defaultDirectory = defaultDirectory ? defaultDirectory : "";
  r.defaultFileSpec = defaultFileSpec ? defaultFileSpec : "";
  r.fileTypeList = fileTypeList ? fileTypeList : "";
  r.title = title ? title : "";
  r.buttonLabel = buttonLabel;
  r.restrictDirectory = restrictDirectory != 0;
  r.restrictExtension = restrictExtension != 0;
  return r;
}

}  // namespace

int FileSelectPopup(const char* defaultDirectory, const char* defaultFileSpec, const char* fileTypeList,
                    const char* title, int buttonLabel, int restrictDirectory, int restrictExtension,
                    int allowCancel, int allowMakeDirectory, char* pathName, std::size_t size) {
  PopupRequest r = fileRequest(defaultDirectory, defaultFileSpec, fileTypeList, title, buttonLabel,
                               restrictDirectory, restrictExtension);
  r.allowCancel = allowCancel != 0;
  r.allowMakeDirectory = allowMakeDirectory != 0;
  // Only a load button requires the chosen file to exist; FileSelectPopupEx always requires it.
  r.mustExist = buttonLabel == VAL_LOAD_BUTTON;
  return fileDialog(r, pathName, size);
}

int FileSelectPopupEx(const char* defaultDirectory, const char* defaultFileSpec, const char* fileTypeList,
                      const char* title, int buttonLabel, int restrictDirectory, int restrictExtension,
                      char* pathName, std::size_t size) {
  PopupRequest r = fileRequest(defaultDirectory, defaultFileSpec, fileTypeList, title, buttonLabel,
                               restrictDirectory, restrictExtension);
  r.mustExist = true;
  return fileDialog(r, pathName, size);
}

int GetCurrentDateTime(double* dateTime) {
  if (!dateTime) return UIE_BAD_VALUE;
  timeval tv{};
  gettimeofday(&tv, nullptr);
  *dateTime = double(tv.tv_sec) + tv.tv_usec / 1e6;
  return 0;
}

int FormatDateTimeString(double dateTime, const char* format, char* buffer, std::size_t size) {
  if (!format || !buffer || size == 0) return UIE_BAD_VALUE;
  double whole = std::floor(dateTime);
  // For example, 1.9996 gives lround(999.6) = 1000, which the next step turns into whole 2 and
  // millis 0.
  int millis = static_cast<int>(std::lround((dateTime - whole) * 1000));
  if (millis >= 1000) {   // rounding reached the next second
    whole += 1;
    millis -= 1000;
  }
  std::time_t t = static_cast<std::time_t>(whole);
  std::tm tm{};
  // The fields come from local time.
  localtime_r(&t, &tm);
  std::string out;
  char num[16];
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    bool noPad = false;
    // '#' drops the zero padding of two-digit fields, so "%#H" at 09:05 gives "9". It has no
    // effect on %Y or %f.
    if (p[1] == '#') {
      noPad = true;
      ++p;
    }
    char spec = p[1];
    // A '%' at the very end of the format is kept as a literal.
    if (!spec) {
      out += '%';
      break;
    }
    ++p;
    auto two = [&](int v) {
      std::snprintf(num, sizeof num, noPad ? "%d" : "%02d", v);
      out += num;
    };
    switch (spec) {
      case 'H': two(tm.tm_hour); break;
      case 'M': two(tm.tm_min); break;
      case 'S': two(tm.tm_sec); break;
      case 'd': two(tm.tm_mday); break;
      case 'm': two(tm.tm_mon + 1); break;
      case 'Y': std::snprintf(num, sizeof num, "%04d", tm.tm_year + 1900); out += num; break;
      case 'y': two(tm.tm_year % 100); break;
      case 'f': std::snprintf(num, sizeof num, "%03d", millis); out += num; break;
      case '%': out += '%'; break;
      // An unknown specifier is copied as it is, together with its '%'.
      default: out += '%'; out += spec; break;
    }
  }
  copyText(out, buffer, size);
  // The result is copied in every case; the return is either its length or UIE_BUFFER_TOO_SMALL
  // when the text plus terminator would not fit.
  return out.size() >= size ? UIE_BUFFER_TOO_SMALL : int(out.size());
}
