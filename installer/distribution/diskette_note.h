// The note beside a diskette prompt, on the progress window's second line: a changer that puts
// in the diskette the prompt names has done so, or the user is told that Ctrl-F4 changes the
// diskettes; each change made with Ctrl-F4 while the prompt waits is confirmed there.
#pragma once

class DisketteNote {
 public:
  // drive 0 = A; disk is the distribution diskette the prompt asks for.
  DisketteNote(int drive, int disk);
  // The prompt no longer waits for a change.
  ~DisketteNote();
  // The prompt has been answered: the note is taken off the screen.
  void clear();
  // The drive's changer put the asked-for diskette in by itself.
  [[nodiscard]] bool put_in() const { return put_in_; }
  DisketteNote(const DisketteNote&) = delete;
  DisketteNote& operator=(const DisketteNote&) = delete;

 private:
  int drive_;
  bool put_in_ = false;
};
