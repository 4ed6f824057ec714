#pragma once

#include <cstddef>
#include <cstdint>

// What the page's script gives the game (web/page_imports.js). The calls marked as waiting
// suspend the game's thread (Asyncify) and give the browser its turn until they return.
extern "C" {
// Shows terminal output: bytes of xterm control sequences and UTF-8 text.
void talverin_page_write(const char* bytes, std::size_t length);
// Copies up to `capacity` bytes of what the keyboard sent since the last call; returns how many.
std::size_t talverin_page_take_input(char* buffer, std::size_t capacity);
// Drops every key byte not yet taken.
void talverin_page_discard_input();
// Break requests (Ctrl+C, the page's stop button) since the page started.
int talverin_page_break_requests();
// The game's clock in milliseconds: the audio context's time while sound is on, the page's
// monotonic clock without sound.
double talverin_page_now_ms();
// Waiting: returns once key bytes or a break request are there, or once the game clock has
// reached `deadlineMs` (never, when negative).
void talverin_page_wait(double deadlineMs);
// Hands the tone schedule (a ToneSchedule's bytes) to the speaker's worklet, with the game time
// in milliseconds up to which it has something to play: after that the page may let the audio
// context sleep until the next sound.
void talverin_page_post_schedule(const void* bytes, std::size_t length, double soundUntilMs);
// The run is over: the page says so, shows `summary` (UTF-8: the score of each game, as the
// desktop leaves it on the shell's screen) and offers another run.
void talverin_page_ended(const char* summary, std::size_t length);
}

extern "C" {
// The page's options, as PageOption bits.
int talverin_page_options();
// The question file the player chose (or the page's address named): its name's length, its
// bytes' length, and both copied into buffers of those sizes.
std::size_t talverin_page_question_name_length();
std::size_t talverin_page_question_length();
void talverin_page_question_copy(char* name, char* bytes);
}

extern "C" {
// The player's history in the browser's storage: adds one whole line (newline included), 1 when
// kept, 0 when the storage refused it; the whole history's length in bytes (-1 when the page has
// no storage), which talverin_page_history_copy then copies into a buffer of that size.
int talverin_page_history_append(const char* line, std::size_t length);
int talverin_page_history_length();
void talverin_page_history_copy(char* bytes);
}

// The bits of talverin_page_options().
enum PageOption : int {
  PageSilent = 1,        // ?silent: no sound at all, nothing waits for music
  PageForgiving = 2,     // ?forgiving: answers judged regardless of letter case and spaces
  PageQuestionFile = 4,  // a question file is asked instead of the built-in bank
};
