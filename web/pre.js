// Runs before the game starts: mounts the save folder from IndexedDB and keeps it written back.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir("/save");
  FS.mount(IDBFS, {}, "/save");
  addRunDependency("save");
  FS.syncfs(true, function (err) {
    if (err) console.warn("splashride: the saved game cannot be read from IndexedDB (" + err + "); playing without a save");
    removeRunDependency("save");
  });
});

// Writes /save back to IndexedDB. One write runs at a time; a request during a write runs once it is done.
// A write that fails (a full quota, an error of the browser's) or that gets no answer within `timeoutMs` is
// tried again after `retryMs`; `error` says why while it keeps failing, and the game shows it (web/main.cpp).
// Leaving the page while a write is pending or failing asks the browser to warn the player.
Module.splashSave = {
  busy: false, again: false, written: 0, failed: 0, error: "", attempt: 0,
  timeoutMs: 10000, retryMs: 2000, retryTimer: 0, answerTimer: 0,
};
Module.splashPersist = function () {
  var s = Module.splashSave;
  if (s.busy) { s.again = true; return; }
  if (s.retryTimer) { clearTimeout(s.retryTimer); s.retryTimer = 0; }
  s.busy = true;
  s.again = false;
  var attempt = ++s.attempt;
  var finish = function (err) {
    if (attempt !== s.attempt || !s.busy) return;   // the late answer of a write already given up on
    clearTimeout(s.answerTimer);
    s.busy = false;
    if (err) {
      s.failed++;
      s.error = String((err && (err.name || err.message)) || err);
      console.warn("splashride: the game cannot be saved to IndexedDB (" + s.error + "); trying again");
      s.retryTimer = setTimeout(function () { s.retryTimer = 0; Module.splashPersist(); }, s.retryMs);
      return;
    }
    s.written++;
    s.error = "";
    if (s.again) Module.splashPersist();
  };
  s.answerTimer = setTimeout(function () {
    finish(new Error("IndexedDB gave no answer within " + s.timeoutMs / 1000 + " s"));
  }, s.timeoutMs);
  try {
    FS.syncfs(false, function (err) { finish(err); });
  } catch (e) {
    finish(e);
  }
};
Module.splashSavePending = function () {
  var s = Module.splashSave;
  return s.busy || s.again || !!s.retryTimer || s.error !== "";
};
window.addEventListener("beforeunload", function (event) {
  if (!Module.splashSavePending()) return undefined;
  event.preventDefault();
  event.returnValue = "";   // the browser shows its own words: changes may not be saved
  return "";
});
Module.splashState = function (state) {
  Module.gameState = state;
  if (Module.onGameState) Module.onGameState(state);
};
