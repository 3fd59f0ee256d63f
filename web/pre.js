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
Module.splashSave = { busy: false, again: false, written: 0, failed: 0 };
Module.splashPersist = function () {
  var s = Module.splashSave;
  if (s.busy) { s.again = true; return; }
  s.busy = true;
  FS.syncfs(false, function (err) {
    s.busy = false;
    if (err) { s.failed++; console.warn("splashride: the game cannot be saved to IndexedDB (" + err + ")"); }
    else s.written++;
    if (s.again) { s.again = false; Module.splashPersist(); }
  });
};
Module.splashState = function (state) {
  Module.gameState = state;
  if (Module.onGameState) Module.onGameState(state);
};
