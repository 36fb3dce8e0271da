// The page's side of the web build: starts the game on the canvas, keeps the browser's own
// gestures off it, turns the browser's Back into the game's, starts the sound at the first touch
// and installs the service worker (the bridge's functions are in bridge.js). It sends nothing
// anywhere: no request leaves the site.
(function () {
  'use strict';

  var params = new URLSearchParams(location.search);
  var selfPlay = params.has('autoplay');
  var canvas = document.getElementById('canvas');
  var message = document.getElementById('message');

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

  // ---- the browser's gestures stay off the game ---------------------------------------------
  function refuse(event) { event.preventDefault(); }
  ['touchmove', 'gesturestart', 'gesturechange', 'contextmenu', 'selectstart', 'dblclick', 'dragstart']
    .forEach(function (type) { document.addEventListener(type, refuse, { passive: false }); });
  // A second finger or a quick second tap must not zoom the page (Safari ignores the viewport's
  // user-scalable).
  document.addEventListener('touchstart', function (event) {
    if (event.touches.length > 1) event.preventDefault();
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

  // ---- what the page offers the game and its tests -----------------------------------------
  // (The bridge's own functions, window.eyeclinicBridge, are in bridge.js.)
  var web = {
    // The browser's Back, as the game's.
    pressBack: function () { if (window.Module && Module._eyeclinic_back) Module._eyeclinic_back(); },
    // When the game drew its first frame (ms after navigation), for the tests and the benchmark.
    firstFrameAt: null,
  };
  window.eyeclinicWeb = web;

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
  // The bridge's functions and the resources first (the latter register the download the program
  // waits for), then the program.
  load('bridge.js', function () {
    load('eyeclinic-data.js', function () { load(program, function () {}); });
  });

  // ---- offline -----------------------------------------------------------------------------
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('sw.js').catch(function (e) {
      console.warn('offline copy: the service worker did not install (' + e + ')');
    });
  }
})();
