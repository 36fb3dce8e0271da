// The page's side of the web build: starts the game on the canvas, keeps the browser's own
// gestures off it, turns the browser's Back into the game's, starts the sound at the first touch,
// installs the service worker, and offers the functions the game's bridge calls (eyeclinicWeb.*,
// listed in platform/web/README.md). It sends nothing anywhere: no request leaves the site.
(function () {
  'use strict';

  var params = new URLSearchParams(location.search);
  var selfPlay = params.has('autoplay');
  var canvas = document.getElementById('canvas');
  var message = document.getElementById('message');
  var panel = document.getElementById('panel');
  var panelText = document.getElementById('panel-text');

  // index.html?autoplay&patient=N&seed=S plays a whole game by itself, as `eyeclinic --autoplay`.
  var args = [];
  if (selfPlay) {
    args.push('--autoplay');
    ['patient', 'seed', 'wrong', 'stop-at'].forEach(function (name) {
      var value = params.get(name);
      if (value !== null) args.push('--' + name, value);
    });
  }

  function say(text) { message.textContent = text; }

  function showPanel(text) {
    panelText.textContent = text;
    panel.hidden = false;
  }
  document.getElementById('panel-close').addEventListener('click', function () { panel.hidden = true; });

  // ---- the browser's gestures stay off the game ---------------------------------------------
  function refuse(event) { if (!panel.contains(event.target)) event.preventDefault(); }
  ['touchmove', 'gesturestart', 'gesturechange', 'contextmenu', 'selectstart', 'dblclick', 'dragstart']
    .forEach(function (type) { document.addEventListener(type, refuse, { passive: false }); });
  // A second finger or a quick second tap must not zoom the page (Safari ignores the viewport's
  // user-scalable).
  document.addEventListener('touchstart', function (event) {
    if (event.touches.length > 1 && !panel.contains(event.target)) event.preventDefault();
  }, { passive: false });

  // ---- sound may start only after the first touch -------------------------------------------
  function startSound() {
    var sdl = window.Module && Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state !== 'running') sdl.audioContext.resume();
  }
  ['pointerdown', 'pointerup', 'touchend', 'mousedown', 'keydown'].forEach(function (type) {
    window.addEventListener(type, startSound, { capture: true, passive: true });
  });

  // ---- Back --------------------------------------------------------------------------------
  // One extra history entry stands in front of the page: the browser's Back lands on it and the
  // game is told Back (it asks whether to leave, as its own Back does). Leaving goes back past it.
  var leaving = false;
  history.replaceState({ eyeclinic: 'page' }, '');
  history.pushState({ eyeclinic: 'guard' }, '');
  window.addEventListener('popstate', function () {
    if (leaving) return;
    history.pushState({ eyeclinic: 'guard' }, '');
    if (window.Module && Module._eyeclinic_back) Module._eyeclinic_back();
  });

  function leave() {
    leaving = true;
    say('Goodbye! You can close this page now.');
    canvas.style.visibility = 'hidden';
    history.go(-2);
  }

  // ---- what the game's bridge calls ---------------------------------------------------------
  function pictureFile(path, name) {
    var bytes = Module.FS.readFile(path);
    return new File([bytes], name, { type: 'image/png' });
  }

  function download(file) {
    var url = URL.createObjectURL(file);
    var a = document.createElement('a');
    a.href = url;
    a.download = file.name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 10000);
  }

  function canShare(file) {
    return !!(navigator.canShare && navigator.share && navigator.canShare({ files: [file] }));
  }

  var web = {
    // The picture at `path` (in the game's file system) offered as `name`: shared with the Web
    // Share API where the browser shares files, else downloaded. True when it was offered.
    saveToAlbum: function (path, name) {
      var file;
      try {
        file = pictureFile(path, name);
      } catch (e) {
        console.error('album: cannot read ' + path + ': ' + e);
        return false;
      }
      if (canShare(file)) {
        navigator.share({ files: [file], title: 'Eye Clinic' }).catch(function () { download(file); });
      } else {
        download(file);
      }
      web.lastOffered = name;
      return true;
    },
    // Mail: the Web Share API with the picture; else the download and a sentence for the grown-up.
    sharePicture: function (path, name) {
      var file;
      try {
        file = pictureFile(path, name);
      } catch (e) {
        console.error('mail: cannot read ' + path + ': ' + e);
        return false;
      }
      if (canShare(file)) {
        navigator.share({ files: [file], title: 'Eye Clinic', text: 'A picture from Eye Clinic' })
          .catch(function () {});
      } else {
        download(file);
        showPanel('The picture "' + name + '" has been downloaded. Attach it to an e-mail to send it.');
      }
      return true;
    },
    // The game's web page, in a new tab (never in place of the game).
    openLink: function (url) {
      window.open(url || 'https://www.moxel.com/', '_blank', 'noopener');
    },
    // How this browser puts the page on the home screen.
    addToHomeScreen: function () {
      if (web.installPrompt) {
        web.installPrompt.prompt();
        web.installPrompt = null;
        return;
      }
      var ua = navigator.userAgent;
      var text = /iPhone|iPad|iPod/.test(ua) || (/Macintosh/.test(ua) && navigator.maxTouchPoints > 1)
        ? 'In Safari, tap the Share button, then "Add to Home Screen".'
        : /Android/.test(ua)
          ? 'Open the browser\'s menu (⋮) and choose "Add to Home screen" or "Install app".'
          : 'Use the install button in the address bar, or the browser\'s menu: "Install Eye Clinic" or "Add to Home screen".';
      showPanel(text);
    },
    // The game's question before leaving; true to leave.
    askToLeave: function () {
      return window.confirm('Do you want to leave Eye Clinic?');
    },
    // The browser's Back, as the game's.
    pressBack: function () { if (Module._eyeclinic_back) Module._eyeclinic_back(); },
    installPrompt: null,
    lastOffered: null,
    firstFrameAt: null,
  };
  window.eyeclinicWeb = web;
  window.addEventListener('beforeinstallprompt', function (event) {
    event.preventDefault();
    web.installPrompt = event;
  });

  // ---- the game -----------------------------------------------------------------------------
  var program = selfPlay ? 'eyeclinic-selfplay.js' : 'eyeclinic.js';
  window.Module = {
    selfPlayFramesPerTick: Math.max(1, parseInt(params.get('fast') || '1', 10) || 1),
    canvas: canvas,
    arguments: args,
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    setStatus: function (text) {
      var m = /\((\d+)\/(\d+)\)/.exec(text || '');
      if (m) say('Loading… ' + Math.round(100 * m[1] / Math.max(1, m[2])) + '%');
    },
    onRuntimeInitialized: function () { say(''); },
    onFirstFrame: function () {
      web.firstFrameAt = performance.now();
      say('');
    },
    onGameQuit: leave,
    onAbort: function (what) { say('Eye Clinic stopped (' + what + '). Reload the page to play again.'); },
  };
  if (!window.WebGLRenderingContext) {
    say('This browser cannot show the game: it has no WebGL.');
    return;
  }

  function load(src, then) {
    var script = document.createElement('script');
    script.src = src;
    script.onload = then;
    script.onerror = function () { say('Could not load ' + src + '. Reload the page to try again.'); };
    document.body.appendChild(script);
  }
  // The resources first (they register the download the program waits for), then the program.
  load('eyeclinic-data.js', function () { load(program, function () {}); });

  // ---- offline -----------------------------------------------------------------------------
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('sw.js').catch(function (e) {
      console.warn('offline copy: the service worker did not install (' + e + ')');
    });
  }
})();
