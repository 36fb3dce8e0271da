// Runs inside the game's module, before main. The writable folder (settings, pictures) is kept in
// the browser's IndexedDB: read into memory before the game starts, and written back after every
// file the game saves. IDBFS writes all the changes of one copy in a single IndexedDB transaction,
// so a tab closed or reloaded in the middle of one leaves the old copy whole, or the new one.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  ENV['EYECLINIC_RES'] = '/res';
  ENV['XDG_DATA_HOME'] = '/persist';
  FS.mkdir('/persist');
  FS.mount(IDBFS, {}, '/persist');
  addRunDependency('eyeclinic-storage');
  FS.syncfs(true, function (fault) {
    if (fault) err('storage: cannot read what the game kept in this browser (' + fault + '); starting afresh');
    removeRunDependency('eyeclinic-storage');
  });
});

(function () {
  // One copy at a time (IDBFS cannot run two at once); a save during one is copied after it.
  var copying = false, again = false;
  Module['eyeclinicPersisted'] = 0;
  Module['eyeclinicPersist'] = function persist() {
    if (copying) {
      again = true;
      return;
    }
    copying = true;
    FS.syncfs(false, function (fault) {
      copying = false;
      if (fault) err('storage: cannot keep the saved files in this browser (' + fault + ')');
      else Module['eyeclinicPersisted']++;
      if (again) {
        again = false;
        persist();
      }
    });
  };
  Module['eyeclinicPersistPending'] = function () { return copying || again; };
})();
