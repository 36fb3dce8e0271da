// The page's side of the game's bridge (game/bridge/WebBridge.cpp calls these through EM_JS).
// Load it before the game's program. It only does what a browser offers; every word for the
// grown-up is the game's, shown in the game, and the game has passed its grown-up gate before it
// calls any of these.
//
// window.eyeclinicBridge:
//   savePicture(path, name) -> boolean
//       The PNG at `path` in the game's file system (Module.FS), offered as `name`: shared with
//       the Web Share API where the browser shares files, else downloaded. A share the grown-up
//       cancels, or one the browser refuses, falls back to the download, so the picture is never
//       lost. True once it is offered; false when the file cannot be read.
//   mailPicture(path, name) -> 'shared' | 'downloaded' | ''
//       The same picture for an e-mail: the Web Share API with the file where offered
//       ('shared'); else the download ('downloaded': the game then tells the grown-up to attach
//       it); '' when the file cannot be read. Should the share sheet fail after this returned
//       (not a cancel), the picture is downloaded and Module._eyeclinic_bridge_mail_downloaded
//       (name) lets the game say so.
//   openInNewTab(url) -> boolean
//       The page in a new tab, never in place of the game, with no way back into it. False when
//       the browser blocked the tab.
//   promptInstall() -> boolean
//       The browser's own install prompt, when it offered one (beforeinstallprompt, kept here).
//       False when there is none: the game then explains how this browser adds a page to the
//       home screen.
//   setBusy(busy)
//       A busy cursor over the page while true.
(function () {
  'use strict';

  var installPrompt = null;
  window.addEventListener('beforeinstallprompt', function (event) {
    event.preventDefault();
    installPrompt = event;
  });
  window.addEventListener('appinstalled', function () { installPrompt = null; });

  function readPicture(path, name) {
    try {
      return new File([Module.FS.readFile(path)], name, { type: 'image/png' });
    } catch (e) {
      console.error('bridge: cannot read ' + path + ': ' + e);
      return null;
    }
  }

  function download(file) {
    var url = URL.createObjectURL(file);
    var a = document.createElement('a');
    a.href = url;
    a.download = file.name;
    a.style.display = 'none';
    document.body.appendChild(a);
    a.click();
    a.remove();
    // Long enough for the browser to have started the download.
    setTimeout(function () { URL.revokeObjectURL(url); }, 30000);
  }

  function sharesFiles(file) {
    try {
      return !!(navigator.share && navigator.canShare && navigator.canShare({ files: [file] }));
    } catch (e) {
      return false;
    }
  }

  function share(file, cancelled, failed) {
    navigator.share({ files: [file], title: 'Eye Clinic' }).catch(function (e) {
      (e && e.name === 'AbortError' ? cancelled : failed)(e);
    });
  }

  window.eyeclinicBridge = {
    savePicture: function (path, name) {
      var file = readPicture(path, name);
      if (!file) return false;
      if (!sharesFiles(file)) {
        download(file);
        return true;
      }
      var fallBack = function () { download(file); };
      share(file, fallBack, fallBack);
      return true;
    },

    mailPicture: function (path, name) {
      var file = readPicture(path, name);
      if (!file) return '';
      if (!sharesFiles(file)) {
        download(file);
        return 'downloaded';
      }
      share(file, function () {}, function () {
        download(file);
        if (Module._eyeclinic_bridge_mail_downloaded) Module.ccall('eyeclinic_bridge_mail_downloaded', null, ['string'], [name]);
      });
      return 'shared';
    },

    openInNewTab: function (url) {
      var tab = window.open(url, '_blank');
      if (!tab) return false;
      tab.opener = null;
      return true;
    },

    promptInstall: function () {
      if (!installPrompt) return false;
      var prompt = installPrompt;
      installPrompt = null;
      prompt.prompt();
      return true;
    },

    setBusy: function (busy) {
      document.documentElement.style.cursor = busy ? 'progress' : '';
    },
  };
})();
