/*
 * Switches the terminal to a full-screen display, waits for time to pass or a stop key, and puts
 * the terminal back as it was. Start saves the old modes and handlers before it changes them, and
 * Stop restores what was changed, so each Start needs its Stop. Signals, console control events
 * and the keys q and Q all end in one flag, stopAsked, which the caller polls through StopAsked.
 * The Windows and POSIX halves implement the same methods.
 */
#include "app/console.h"

#include <atomic>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <csignal>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace qxtrace {

namespace {

// Set by a signal or the console's control handler, read by the loop.
std::atomic<bool> stopAsked{false};

// The alternate screen, without the cursor; and back.
const char kEnterScreen[] = "\x1b[?1049h\x1b[?25l";
// Undoes the entry in reverse: first the cursor is shown, then the alternate screen is left.
const char kLeaveScreen[] = "\x1b[?25h\x1b[?1049l";

bool IsStopKey(int key) { return key == 'q' || key == 'Q'; }

}  // namespace

bool Console::Write(const std::string& bytes) {
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  // The flush stands first in the condition so that it runs even after a short write.
  return std::fflush(stdout) == 0 && written;
}

// Nothing here clears the flag, so a stop once asked for outlasts Stop and a later Start, and it
// holds for every Console in the process.
bool Console::StopAsked() const { return stopAsked.load(); }

#ifdef _WIN32

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace {

// Windows calls this on a thread of its own, which is why the flag is atomic. TRUE marks the event
// as handled, so Ctrl-C does not end the process before Stop has restored the console.
BOOL WINAPI OnControl(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    stopAsked = true;
    return TRUE;
  }
  return FALSE;
}

}  // namespace

// The mode can be read only from a console handle, so output sent to a file or a pipe gives false.
bool Console::OutputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

// Output and input are tried separately, since either may be redirected. screen_ and keys_ record
// which of them was changed, and Stop restores just those.
void Console::Start(bool screen) {
  if (started_) return;
  started_ = true;
  SetConsoleCtrlHandler(OnControl, TRUE);
  if (!screen) return;
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(output, &mode)) {
    outputMode_ = mode;
    SetConsoleMode(output, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    outputCodePage_ = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
    screen_ = true;
  }
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (GetConsoleMode(input, &mode)) {
    inputMode_ = mode;
    // Keys one at a time, unseen; Ctrl-C still reaches the handler.
    SetConsoleMode(input,
                   (mode & ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) | ENABLE_PROCESSED_INPUT);
    // Drops keys typed before the start, so that an earlier q does not stop the program at once.
    FlushConsoleInputBuffer(input);
    keys_ = true;
  }
  if (screen_) Write(kEnterScreen);
}

void Console::Stop() {
  if (!started_) return;
  started_ = false;
  if (screen_) {
    // Must come before the old mode returns, because that mode may not interpret escape sequences
    // and the old code page may not be UTF-8.
    Write(kLeaveScreen);
    SetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), outputMode_);
    SetConsoleOutputCP(outputCodePage_);
  }
  if (keys_) SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), inputMode_);
  SetConsoleCtrlHandler(OnControl, FALSE);
  screen_ = false;
  keys_ = false;
}

void Console::Wait(int milliseconds) {
  if (!keys_) {
    Sleep(static_cast<DWORD>(milliseconds));
    return;
  }
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  // Other input events, such as a key's release, end the wait as well, so it can return before the
  // time is up. Events beyond the sixteen read below stay queued and wake the next call.
  if (WaitForSingleObject(input, static_cast<DWORD>(milliseconds)) != WAIT_OBJECT_0) return;
  INPUT_RECORD records[16];
  DWORD count = 0;
  if (!ReadConsoleInputW(input, records, 16, &count)) return;
  for (DWORD i = 0; i < count; ++i) {
    const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
    if (records[i].EventType == KEY_EVENT && key.bKeyDown && IsStopKey(key.uChar.UnicodeChar))
      stopAsked = true;
  }
}

void Console::Size(int& columns, int& rows) const {
  CONSOLE_SCREEN_BUFFER_INFO information;
  columns = 80;
  rows = 24;
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &information)) {
    // The window's edges are inclusive: Left 0 and Right 119 make 120 columns.
    columns = information.srWindow.Right - information.srWindow.Left + 1;
    rows = information.srWindow.Bottom - information.srWindow.Top + 1;
  }
}

#else

// What Stop has to put back. The flag terminal is true only once the input mode was really
// changed, so input holds usable settings whenever it is set.
struct Console::Saved {
  struct sigaction interrupt;
  struct sigaction terminate;
  struct sigaction hangup;
  bool terminal = false;
  struct termios input;
};

namespace {

// Only stores to the flag, since very little else, printing included, is allowed inside a signal
// handler.
void OnSignal(int) { stopAsked = true; }

}  // namespace

bool Console::OutputIsTerminal() { return isatty(STDOUT_FILENO) != 0; }

void Console::Start(bool screen) {
  if (started_) return;
  started_ = true;
  saved_ = new Saved();
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait ends at the signal.
  sigaction(SIGINT, &action, &saved_->interrupt);
  sigaction(SIGTERM, &action, &saved_->terminate);
  sigaction(SIGHUP, &action, &saved_->hangup);
  if (!screen) return;
  // Follows the caller's request alone. The terminal check below concerns standard input and
  // decides only about the keys.
  screen_ = true;
  if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_->input) == 0) {
    struct termios keys = saved_->input;
    // Keys one at a time, unseen; Ctrl-C still sends its signal.
    keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // With both values 0 a read returns at once with whatever is there, even nothing. The waiting
    // is left to poll.
    keys.c_cc[VMIN] = 0;
    keys.c_cc[VTIME] = 0;
    saved_->terminal = tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0;
    keys_ = saved_->terminal;
  }
  Write(kEnterScreen);
}

void Console::Stop() {
  if (!started_) return;
  started_ = false;
  if (screen_) Write(kLeaveScreen);
  // The saved settings are used here and for the three handlers, so they are deleted only after
  // those calls.
  if (saved_->terminal) tcsetattr(STDIN_FILENO, TCSANOW, &saved_->input);
  sigaction(SIGINT, &saved_->interrupt, nullptr);
  sigaction(SIGTERM, &saved_->terminate, nullptr);
  sigaction(SIGHUP, &saved_->hangup, nullptr);
  delete saved_;
  saved_ = nullptr;
  screen_ = false;
  keys_ = false;
}

void Console::Wait(int milliseconds) {
  struct pollfd input = {STDIN_FILENO, POLLIN, 0};
  // With no descriptors to watch, poll is a plain sleep. A signal ends it early with -1, so the
  // caller soon sees the flag.
  if (poll(&input, keys_ ? 1 : 0, milliseconds) <= 0 || !keys_) return;
  char keys[64];
  const ssize_t count = read(STDIN_FILENO, keys, sizeof keys);
  // A failed read gives -1 and an empty one 0, and in both cases the loop does not run.
  for (ssize_t i = 0; i < count; ++i) {
    if (IsStopKey(keys[i])) stopAsked = true;
  }
}

void Console::Size(int& columns, int& rows) const {
  struct winsize size = {};
  columns = 80;
  rows = 24;
  // A terminal that does not know its size may report zeros, and then 80 by 24 stays.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    columns = size.ws_col;
    rows = size.ws_row;
  }
}

#endif

}  // namespace qxtrace
