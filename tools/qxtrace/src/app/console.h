// The terminal that --follow draws its view on, and how it is told to stop:
// q, Ctrl-C, or a signal that asks a program to end (on Windows the
// console's Ctrl-C, Ctrl-Break and close). On a terminal it reads keys
// without Enter or echo and draws on the alternate screen with virtual
// terminal sequences (on Windows, a console that takes them); Stop puts
// the terminal back as it was.
#pragma once

#include <string>

namespace qxtrace {

class Console {
 public:
  Console() = default;
  ~Console() { Stop(); }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Returns true when standard output is a terminal (a console).
  static bool OutputIsTerminal();

  // Catches the requests to stop; with `screen`, takes the terminal for
  // the view.
  void Start(bool screen);
  void Stop();

  // Waits up to `milliseconds` for a key or a request to stop.
  void Wait(int milliseconds);
  // Returns true once a stop was asked for.
  bool StopAsked() const;

  // Returns the size of the terminal's window, in characters.
  void Size(int& columns, int& rows) const;
  // Writes `bytes` to standard output at once. Returns false when they
  // could not be written.
  static bool Write(const std::string& bytes);

 private:
  bool started_ = false;
  bool screen_ = false;
  bool keys_ = false;  // keys are read from standard input
#ifdef _WIN32
  unsigned long inputMode_ = 0;
  unsigned long outputMode_ = 0;
  unsigned int outputCodePage_ = 0;
#else
  struct Saved;
  Saved* saved_ = nullptr;
#endif
};

}  // namespace qxtrace
