// JavaScript pieces linked into the game. SDL's browser back end calls autoResumeAudioContext and dynCall from
// its inline scripts without declaring them; naming them here makes the linker keep them.
mergeInto(LibraryManager.library, {
  splash_keep_sdl_helpers__deps: ["$autoResumeAudioContext", "$dynCall"],
  splash_keep_sdl_helpers: function () {},
});
