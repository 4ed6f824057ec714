// The imports of the game's module (web/page_imports.h), handed on to the page's script, which
// sets Module.page before the game starts.
mergeInto(LibraryManager.library, {
  talverin_page_write: function (bytes, length) {
    Module.page.write(HEAPU8.slice(bytes, bytes + length));
  },
  talverin_page_take_input: function (buffer, capacity) {
    const taken = Module.page.takeInput(capacity);
    HEAPU8.set(taken, buffer);
    return taken.length;
  },
  talverin_page_discard_input: function () {
    Module.page.discardInput();
  },
  talverin_page_break_requests: function () {
    return Module.page.breakRequests;
  },
  talverin_page_now_ms: function () {
    return Module.page.nowMs();
  },
  talverin_page_wait: function (deadlineMs) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.page.wait(deadlineMs, wakeUp);
    });
  },
  talverin_page_post_schedule: function (bytes, length, soundUntilMs) {
    Module.page.postSchedule(HEAPU8.slice(bytes, bytes + length), soundUntilMs);
  },
  talverin_page_ended: function (summary, length) {
    Module.page.ended(new TextDecoder().decode(HEAPU8.subarray(summary, summary + length)));
  },
  talverin_page_history_append: function (line, length) {
    const text = new TextDecoder().decode(HEAPU8.subarray(line, line + length));
    return Module.page.appendHistory(text) ? 1 : 0;
  },
  talverin_page_history_length: function () {
    Module.page.historyBytes = Module.page.loadHistory();
    return Module.page.historyBytes === null ? -1 : Module.page.historyBytes.length;
  },
  talverin_page_history_copy: function (bytes) {
    HEAPU8.set(Module.page.historyBytes, bytes);
  },
  talverin_page_options: function () {
    return Module.page.options;
  },
  talverin_page_question_name_length: function () {
    return Module.page.questionName.length;
  },
  talverin_page_question_length: function () {
    return Module.page.questionBytes.length;
  },
  talverin_page_question_copy: function (name, bytes) {
    HEAPU8.set(Module.page.questionName, name);
    HEAPU8.set(Module.page.questionBytes, bytes);
  },
});
