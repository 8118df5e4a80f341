// The page around the two programs: it starts a session of the chosen program (a fresh
// WebAssembly module each time), paints the frames the web display hands over on the
// canvas, mirrors the screen as text for screen readers, passes the browser's keys to
// the program's key table, and offers the speed, Break, Save picture and Copy link.
// Outside text (the link's fragment, error messages) is only ever set as text, never
// as markup.
'use strict';

(() => {
  const kBlinkHalfPeriodMs = 267;  // the PC's cursor turns on or off every 16 frames
  const kPcAspect = 4 / 3;
  const kEnds = ['ended', 'break', 'graphics', 'script'];
  const kScreenWidth = 640;   // the widest screen image (text mode), device pixels at scale 1
  const kScreenHeight = 200;
  const kAspectTolerance = 0.05;  // how far whole-pixel scaling may stray from 4:3
  const kAnnounceDelayMs = 400;   // a question is read out once the typing pauses

  const elements = {
    program: document.getElementById('program'),
    pace: document.getElementById('pace'),
    paceRate: document.getElementById('pace-rate'),
    canvas: document.getElementById('screen'),
    box: document.getElementById('screen-box'),
    breakButton: document.getElementById('break'),
    save: document.getElementById('save'),
    copyLink: document.getElementById('copy-link'),
    ended: document.getElementById('ended'),
    restart: document.getElementById('restart'),
    message: document.getElementById('message'),
    typing: document.getElementById('typing'),
    linkBox: document.getElementById('link-box'),
    link: document.getElementById('link'),
    back: document.getElementById('view-back'),
    forward: document.getElementById('view-forward'),
    renderCommand: document.getElementById('render-command'),
    place: document.getElementById('place'),
    commandBox: document.getElementById('command-box'),
    command: document.getElementById('command'),
    mirror: document.getElementById('mirror'),
    spoken: document.getElementById('spoken'),
    pictureText: document.getElementById('picture-text'),
  };
  const context = elements.canvas.getContext('2d');
  const reducedMotion = window.matchMedia('(prefers-reduced-motion: reduce)');

  // What the tests and anyone curious can read: the state of the session.
  const status = {
    state: 'loading', end: null, prompts: 0, pictures: 0, frames: 0, mode: null, blinking: false,
    scale: null,  // {width, height, whole, smoothing}: the canvas in device pixels
    // Moments, as performance.now(), for the tests and the benchmark.
    startedAt: null, firstPresentAt: null, firstPaintAt: null, firstPromptAt: null, lastKeyAt: null,
    pictureAt: null,
  };
  window.pageStatus = status;

  let session = null;         // the running session, or null
  const savedCounts = {};     // program -> pictures saved from this page, for their file names
  const loadedScripts = {};   // program -> promise of its module factory

  // ---- Frames: the web display's RGBA pixels, painted at the browser's pace.
  const frame = { lit: null, unlit: null, width: 0, height: 0 };
  const offscreen = document.createElement('canvas');
  const offscreenContext = offscreen.getContext('2d');
  let paintRequested = false;
  let blinkTimer = null;

  function requestPaint() {
    if (paintRequested) return;
    paintRequested = true;
    requestAnimationFrame(paint);
  }

  // The cursor's phase: on or off every half period, or on for good where the visitor
  // asks for reduced motion.
  function cursorLit() {
    if (frame.lit === null) return false;
    return reducedMotion.matches || Math.floor(performance.now() / kBlinkHalfPeriodMs) % 2 === 0;
  }

  function paint() {
    paintRequested = false;
    fitCanvas();
    if (!frame.unlit) return;
    const image = cursorLit() ? frame.lit : frame.unlit;
    if (offscreen.width !== frame.width || offscreen.height !== frame.height) {
      offscreen.width = frame.width;
      offscreen.height = frame.height;
    }
    offscreenContext.putImageData(image, 0, 0);
    // Without smoothing a screen smaller than the text's 640 columns would drop some.
    context.imageSmoothingEnabled = status.scale.smoothing;
    context.drawImage(offscreen, 0, 0, elements.canvas.width, elements.canvas.height);
    drawBox();
    ++status.frames;
    if (status.firstPaintAt === null) status.firstPaintAt = performance.now();
  }

  // The blinking cursor: a timer at each change of phase, only while a cursor shows and
  // it moves; a picture that stands needs no painting.
  function updateBlink() {
    const wanted = frame.lit !== null && !reducedMotion.matches && session !== null && status.state !== 'ended';
    status.blinking = wanted;
    if (!wanted || blinkTimer !== null) return;
    const tick = () => {
      blinkTimer = null;
      requestPaint();
      updateBlink();
    };
    blinkTimer = setTimeout(tick, kBlinkHalfPeriodMs - (performance.now() % kBlinkHalfPeriodMs) + 1);
  }
  reducedMotion.addEventListener('change', () => { updateBlink(); requestPaint(); });

  // The PC's screen at 4:3, as large as the page allows, in device pixels: each PC pixel
  // a whole number of device pixels where the page has room for it, else fitted.
  function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const room = elements.box.getBoundingClientRect();
    const maxWidth = Math.max(160, room.width - 16) * ratio;
    const maxHeight = Math.max(120, window.innerHeight - room.top - 96) * ratio;
    let best = null;
    for (let across = 1; kScreenWidth * across <= maxWidth; ++across) {
      for (let down = 1; kScreenHeight * down <= maxHeight; ++down) {
        const aspect = (kScreenWidth * across) / (kScreenHeight * down);
        if (Math.abs(aspect / kPcAspect - 1) > kAspectTolerance) continue;
        if (best === null || across * down > best.across * best.down) best = { across, down };
      }
    }
    let deviceWidth, deviceHeight;
    if (best !== null) {
      deviceWidth = kScreenWidth * best.across;
      deviceHeight = kScreenHeight * best.down;
    } else {
      deviceWidth = Math.floor(Math.min(maxWidth, maxHeight * kPcAspect));
      deviceHeight = Math.floor(deviceWidth / kPcAspect);
    }
    status.scale = { width: deviceWidth, height: deviceHeight, whole: best !== null,
                     smoothing: deviceWidth < kScreenWidth };
    elements.canvas.style.width = deviceWidth / ratio + 'px';
    elements.canvas.style.height = deviceHeight / ratio + 'px';
    if (elements.canvas.width !== deviceWidth || elements.canvas.height !== deviceHeight) {
      elements.canvas.width = deviceWidth;
      elements.canvas.height = deviceHeight;
    }
  }
  window.addEventListener('resize', requestPaint);

  function copyImage(module, pointer, width, height) {
    const bytes = new Uint8ClampedArray(module.HEAPU8.buffer, pointer, width * height * 4);
    return new ImageData(new Uint8ClampedArray(bytes), width, height);
  }

  // ---- The screen as text: the 25 rows in the mirror, and the question with what has
  // been typed to it read out politely once the typing pauses.
  const grid = { rows: [], column: 1, row: 1 };
  let announceTimer = null;

  function showText(text) {
    const lines = text.split('\n');
    const cursor = /^cursor (\d+) (\d+)$/.exec(lines[lines.length - 2] || '');
    grid.rows = lines.slice(0, lines.length - 2);
    if (cursor) {
      grid.column = Number(cursor[1]);
      grid.row = Number(cursor[2]);
    }
    const rows = grid.rows.join('\n');
    if (elements.mirror.textContent !== rows) elements.mirror.textContent = rows;
  }

  function announce(text) {
    if (elements.spoken.textContent !== text) elements.spoken.textContent = text;
  }

  function announceQuestion() {
    clearTimeout(announceTimer);
    announceTimer = setTimeout(() => {
      if (status.state !== 'waiting' || status.mode !== 'text') return;
      const line = (grid.rows[grid.row - 1] || '').slice(0, grid.column - 1).trim();
      if (line !== '') announce(line);
    }, kAnnounceDelayMs);
  }

  // ---- The hooks the web display calls (Module.page).
  function makeHooks(own) {
    return {
      present(rgba, rgbaCursor, width, height, text) {
        if (own !== session) return;
        frame.unlit = copyImage(own.module, rgba, width, height);
        frame.lit = rgbaCursor ? copyImage(own.module, rgbaCursor, width, height) : null;
        frame.width = width;
        frame.height = height;
        status.mode = rgbaCursor ? 'text' : 'graphics';
        if (status.firstPresentAt === null) status.firstPresentAt = performance.now();
        showText(text);
        updateBlink();
        requestPaint();
      },
      // One turn of the event loop. A session that was left behind never resumes.
      yieldToBrowser() {
        return new Promise((resolve) => {
          if (own !== session) return;
          const channel = new MessageChannel();
          channel.port1.onmessage = () => { if (own === session) resolve(); };
          channel.port2.postMessage(0);
        });
      },
      // A turn after the browser has painted, or after 100 ms if it has not by then
      // (a hidden tab is not painted at all).
      paintTurn() {
        return new Promise((resolve) => {
          if (own !== session) return;
          let done = false;
          const go = () => {
            if (done) return;
            done = true;
            if (own === session) resolve();
          };
          requestAnimationFrame(() => setTimeout(go, 0));
          setTimeout(go, 100);
        });
      },
      // The browser's turns for up to `ms` milliseconds, while the pace waits; a key
      // typed ends the wait at once.
      pause(ms) {
        return new Promise((resolve) => {
          if (own !== session) return;
          const done = () => { own.keyArrived = null; if (own === session) resolve(); };
          const timer = setTimeout(done, ms);
          own.keyArrived = () => { clearTimeout(timer); done(); };
        });
      },
      waitForKey() {
        return new Promise((resolve) => {
          if (own !== session) return;
          ++status.prompts;
          if (status.firstPromptAt === null) status.firstPromptAt = performance.now();
          status.state = 'waiting';
          announceQuestion();
          own.keyArrived = () => { own.keyArrived = null; status.state = 'running'; resolve(); };
        });
      },
      pictureStands() {
        if (own !== session) return;
        ++status.pictures;
        status.pictureAt = performance.now();
        elements.save.disabled = false;
        // Back and Forward only where the session has a view there, so that the focus
        // never stops on a button that does nothing.
        elements.back.disabled = !own.module._web_pointer_can(kPointer.back);
        elements.forward.disabled = !own.module._web_pointer_can(kPointer.forward);
        elements.renderCommand.disabled = false;
        // Read out now, and kept beside the text screen for reading again.
        const description = 'Picture: ' + own.module.UTF8ToString(own.module._web_picture_description()) + '.';
        elements.pictureText.textContent = description;
        announce(description);
      },
    };
  }

  function keyTyped() {
    status.lastKeyAt = performance.now();
    if (!elements.linkBox.hidden) {
      // The link was the session's up to now: it goes, with its note.
      elements.linkBox.hidden = true;
      elements.message.textContent = '';
    }
    if (session && session.keyArrived) session.keyArrived();
  }

  // ---- The speed: as fast as it goes, the PC's pace, or pixels a second (--pace).
  function paceText() {
    if (elements.pace.value === 'rate') return String(elements.paceRate.value).trim();
    return elements.pace.value;
  }

  function showPace(text) {
    if (text === '' || text === 'pc') {
      elements.pace.value = text;
    } else {
      elements.pace.value = 'rate';
      elements.paceRate.value = text;
    }
    elements.paceRate.hidden = elements.pace.value !== 'rate';
  }

  // Gives the program the pace; false when the text is none. While the program is
  // suspended ccall would resume it, so the export is called with a buffer of its own.
  function applyPace(module, text) {
    const bytes = module.lengthBytesUTF8(text) + 1;
    const buffer = module._malloc(bytes);
    module.stringToUTF8(text, buffer, bytes);
    const ok = module._web_set_pace(buffer) === 1;
    module._free(buffer);
    return ok;
  }

  function paceChanged() {
    elements.paceRate.hidden = elements.pace.value !== 'rate';
    if (!session || !session.module) return;
    if (!applyPace(session.module, paceText())) {
      elements.message.textContent = 'A speed is a whole number of pixels a second, from 1 to 10000000.';
    } else if (elements.message.textContent.startsWith('A speed')) {
      elements.message.textContent = '';
    }
  }
  elements.pace.addEventListener('change', paceChanged);
  elements.paceRate.addEventListener('change', paceChanged);

  // ---- Sessions.
  function loadProgram(program) {
    if (!loadedScripts[program]) {
      loadedScripts[program] = new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = program + '.js';
        script.onload = () => resolve(window['create_' + program]);
        script.onerror = () => reject(new Error('cannot load ' + program + '.js'));
        document.head.appendChild(script);
      });
    }
    return loadedScripts[program];
  }

  async function start(program, replay, pace) {
    const own = { program, module: null, keyArrived: null, keyName: 0, box: 0 };
    session = own;
    status.state = 'loading';
    status.end = null;
    status.prompts = 0;
    status.pictures = 0;
    status.startedAt = status.firstPresentAt = status.firstPaintAt = null;
    status.firstPromptAt = status.lastKeyAt = status.pictureAt = null;
    elements.ended.hidden = true;
    elements.linkBox.hidden = true;
    elements.commandBox.hidden = true;
    elements.place.textContent = '';
    elements.save.disabled = true;
    elements.back.disabled = elements.forward.disabled = elements.renderCommand.disabled = true;
    elements.message.textContent = '';
    elements.pictureText.textContent = '';
    elements.program.value = program;
    if (pace !== undefined) showPace(pace);
    if (window.location.protocol === 'file:') {
      elements.message.textContent = 'This page must be served over HTTP, as browsers load no WebAssembly from '
        + 'a file: run bash scripts/web.sh in the project (it serves http://127.0.0.1:8000/), or '
        + 'python3 -m http.server in this folder and open http://127.0.0.1:8000/.';
      return;
    }
    let module;
    try {
      const create = await loadProgram(program);
      module = await create({ page: makeHooks(own), print: () => {}, printErr: (t) => console.warn(t) });
    } catch (error) {
      if (own === session) elements.message.textContent = String(error.message || error);
      return;
    }
    if (own !== session) return;
    own.module = module;
    status.state = 'running';
    status.startedAt = performance.now();
    if (!applyPace(module, paceText())) {
      elements.message.textContent = 'The link\u2019s speed is not one the page has: it draws as fast as it goes.';
      showPace('');
    }
    elements.canvas.focus();
    // The link's keys go on the heap: a long fragment would not fit on the stack. Their
    // length goes too, so that a NUL among them is seen and refused.
    const replayBytes = module.lengthBytesUTF8(replay) + 1;
    const replayText = module._malloc(replayBytes);
    module.stringToUTF8(replay, replayText, replayBytes);
    const end = await module.ccall('web_run', 'number', ['number', 'number'], [replayText, replayBytes - 1],
                                   { async: true });
    module._free(replayText);
    if (own !== session) return;
    status.end = kEnds[end] || 'ended';
    status.state = 'ended';
    frame.lit = null;  // the cursor stops blinking: the program is gone
    updateBlink();
    requestPaint();
    if (end === 3) {
      const why = module.UTF8ToString(module._web_error());
      elements.message.textContent = 'The link\u2019s keys cannot be replayed: ' + why;
    } else if (end === 2) {
      elements.message.textContent = "BGI Error: Graphics not initialized (use 'initgraph')";
    }
    announce('The program ended.');
    elements.ended.hidden = false;
    elements.restart.focus();
  }

  // ---- Links: #program=NAME&pace=PACE&keys=KEY-SCRIPT
  function fragment() {
    const parameters = new URLSearchParams(window.location.hash.slice(1));
    const program = parameters.get('program');
    return {
      program: program === 'radiolar' ? 'radiolar' : 'biomorph',
      keys: parameters.get('keys') || '',
      pace: parameters.get('pace') || '',
      given: program !== null || parameters.has('keys'),
    };
  }

  function sessionLink() {
    if (!session || !session.module) return null;
    const keys = session.module.UTF8ToString(session.module._web_script());
    const parameters = new URLSearchParams({ program: session.program });
    if (paceText() !== '') parameters.set('pace', paceText());
    parameters.set('keys', keys);
    return window.location.href.split('#')[0] + '#' + parameters.toString();
  }

  // Shows `text` in `field` (in its `box`) and copies it, or says to copy it from the
  // field where the browser will not; `what` names it in the message.
  async function offerCopy(text, field, box, what) {
    field.value = text;
    box.hidden = false;
    try {
      await navigator.clipboard.writeText(text);
      elements.message.textContent = `The ${what} is copied.`;
    } catch (error) {
      elements.message.textContent = `Copy the ${what} from the field below.`;
    }
    elements.canvas.focus();
  }

  elements.copyLink.addEventListener('click', async () => {
    const link = sessionLink();
    if (link === null) return;
    await offerCopy(link, elements.link, elements.linkBox, 'link');
  });

  // ---- Save picture: the file as the programs' --save writes it, numbered per program.
  function savePicture() {
    if (!session || !session.module) return;
    const module = session.module;
    const lengthAddress = module._malloc(4);
    const pointer = module._web_picture(lengthAddress);
    const length = module.getValue(lengthAddress, 'i32');
    module._free(lengthAddress);
    if (length === 0) {
      const why = module.UTF8ToString(module._web_picture_error());
      elements.message.textContent = why === '' ? 'No picture yet.' : 'Cannot save the picture: ' + why;
      return;
    }
    const bytes = module.HEAPU8.slice(pointer, pointer + length);
    const count = (savedCounts[session.program] || 0) + 1;
    savedCounts[session.program] = count;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'image/png' }));
    link.download = session.program + '-' + String(count).padStart(4, '0') + '.png';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }
  elements.save.addEventListener('click', () => { savePicture(); elements.canvas.focus(); });

  // ---- Keys.
  function modifierBits(event) {
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) | (event.metaKey ? 8 : 0);
  }

  function oneCharacter(text) {
    const characters = Array.from(text);
    return characters.length === 1 ? characters[0].codePointAt(0) : 0;
  }

  // Passes a keydown to the program's key table. While the program is suspended, ccall
  // would take any call for a resumption of the suspended one, so the export is called
  // directly, with the key's name in a buffer of the session's own.
  const kKeyNameBytes = 64;
  function keyDown(key, character, modifiers) {
    const module = session.module;
    if (!session.keyName) session.keyName = module._malloc(kKeyNameBytes);
    module.stringToUTF8(key, session.keyName, kKeyNameBytes);
    return module._web_key_down(session.keyName, character, modifiers);
  }
  const kNotThePcs = 0, kPcKey = 1, kPrintScreen = 2, kLeave = 3;

  // The way out of the screen (Esc): to the first of the page's controls.
  function leaveScreen() {
    elements.program.focus();
  }

  elements.canvas.addEventListener('keydown', (event) => {
    if (!session || !session.module || event.isComposing) return;
    // Ctrl-C copies a selection when there is one; otherwise it is the break key.
    if (event.ctrlKey && (event.key === 'c' || event.key === 'C') && String(window.getSelection()) !== '') return;
    const result = keyDown(event.key, oneCharacter(event.key), modifierBits(event));
    if (result === kNotThePcs) return;
    event.preventDefault();
    if (result === kLeave) leaveScreen();
    else if (result === kPcKey) keyTyped();
    // PrtSc saves on its keyup, which every browser sends (some send no keydown).
  });
  elements.canvas.addEventListener('keyup', (event) => {
    if (event.key !== 'PrintScreen') return;
    event.preventDefault();
    savePicture();
  });

  // The text field: characters come as input (on-screen keyboards send no key names,
  // and compose words), the keys without a character as keydown. What the field holds
  // is compared with what it has typed so far, and the difference typed: Backspaces for
  // what went, then what came. A composition is typed once, when it is committed. The
  // field always holds one blank first, so that an on-screen keyboard's Backspace,
  // which often comes only as an input that deletes, has something to delete.
  const kFieldStart = ' ';
  let fieldTyped = '';  // the text after the blank, as typed to the program
  function resetField() {
    elements.typing.value = kFieldStart;
    elements.typing.setSelectionRange(kFieldStart.length, kFieldStart.length);
    fieldTyped = '';
  }
  resetField();

  function typeFieldChanges() {
    const value = elements.typing.value;
    const keptBlank = value.startsWith(kFieldStart);
    const text = keptBlank ? value.slice(kFieldStart.length) : value;
    const before = Array.from(fieldTyped);
    const now = Array.from(text);
    let same = 0;
    while (same < before.length && same < now.length && before[same] === now[same]) ++same;
    const backspaces = before.length - same + (keptBlank ? 0 : 1);
    for (let i = 0; i < backspaces; ++i) keyDown('Backspace', 0, 0);
    for (const character of now.slice(same)) session.module._web_type_character(character.codePointAt(0));
    fieldTyped = text;
    if (!keptBlank) {
      elements.typing.value = kFieldStart + text;
      elements.typing.setSelectionRange(elements.typing.value.length, elements.typing.value.length);
    }
    if (backspaces > 0 || same < now.length) keyTyped();
  }

  elements.typing.addEventListener('input', (event) => {
    if (!session || !session.module) {
      resetField();
      return;
    }
    if (event.isComposing) return;  // typed when committed
    if (event.inputType === 'insertLineBreak') {
      keyDown('Enter', 0, 0);
      resetField();
      keyTyped();
      return;
    }
    typeFieldChanges();
  });
  elements.typing.addEventListener('compositionend', () => {
    if (session && session.module) typeFieldChanges();
  });
  elements.typing.addEventListener('keydown', (event) => {
    if (!session || !session.module || event.isComposing || oneCharacter(event.key) !== 0) return;
    if (event.key === 'Backspace' && elements.typing.value !== kFieldStart) return;  // the field's input types it
    if (event.key === 'Enter') typeFieldChanges();
    const result = keyDown(event.key, 0, modifierBits(event));
    if (result === kNotThePcs) return;
    event.preventDefault();
    if (result === kLeave) {
      leaveScreen();
      return;
    }
    if (event.key === 'Enter') resetField();
    keyTyped();
  });
  elements.typing.addEventListener('blur', resetField);

  elements.breakButton.addEventListener('click', () => {
    if (session && session.module) {
      session.module._web_break();
      keyTyped();
    }
    elements.canvas.focus();
  });

  // ---- Pointing: a box dragged zooms into it, a click re-centres, the wheel or a pinch
  // halves or doubles the side, Back and Forward (and the right button) go through the
  // views. The program types the keys of the view picked; the box is drawn on the canvas
  // only, over the picture, never on the PC's screen.
  const kGraphicsWidth = 320;
  const kGraphicsHeight = 200;
  const kPointer = { down: 0, move: 1, up: 2, zoomIn: 3, zoomOut: 4, back: 5, forward: 6, cancel: 7 };
  const kPinchRatio = 1.25;
  const touches = new Map();  // pointerId -> the place it is at
  let pinchStart = null;      // the distance between two fingers when the second came

  function screenPixel(event) {
    const rect = elements.canvas.getBoundingClientRect();
    return {
      x: ((event.clientX - rect.left) / rect.width) * kGraphicsWidth,
      y: ((event.clientY - rect.top) / rect.height) * kGraphicsHeight,
    };
  }

  // The program's pointer decides what counts: the picture standing, or the view on
  // its way while its keys are typed at a text screen and its picture is drawn.
  function point(kind, place) {
    if (!session || !session.module) return;
    const typed = session.module._web_pointer(kind, place.x, place.y);
    if (typed) {
      touches.clear();
      pinchStart = null;
      keyTyped();
    }
    requestPaint();
  }

  function drawBox() {
    if (!session || !session.module || status.mode !== 'graphics') return;
    const module = session.module;
    if (!session.box) session.box = module._malloc(4 * 8);
    if (!module._web_pointer_box(session.box)) return;
    const edges = [0, 1, 2, 3].map((i) => module.getValue(session.box + 8 * i, 'double'));
    const sx = elements.canvas.width / kGraphicsWidth;
    const sy = elements.canvas.height / kGraphicsHeight;
    const left = Math.floor(edges[0]);
    const top = Math.floor(edges[1]);
    context.strokeStyle = '#ffffff';
    context.lineWidth = Math.max(1, Math.round(sx));
    context.strokeRect(left * sx, top * sy, (Math.floor(edges[2]) + 1 - left) * sx,
                       (Math.floor(edges[3]) + 1 - top) * sy);
  }

  function showPlace(place) {
    if (!session || !session.module) return;
    const text = status.mode === 'graphics' ? session.module.UTF8ToString(session.module._web_pointer_place(place.x, place.y)) : '';
    elements.place.textContent = text;
  }

  function distance(a, b) { return Math.hypot(a.x - b.x, a.y - b.y); }

  elements.canvas.addEventListener('pointerdown', (event) => {
    elements.canvas.focus();
    const place = screenPixel(event);
    if (event.pointerType === 'mouse' && event.button !== 0) {
      event.preventDefault();
      if (event.button === 2 || event.button === 3) point(kPointer.back, place);
      else if (event.button === 4) point(kPointer.forward, place);
      return;
    }
    touches.set(event.pointerId, place);
    elements.canvas.setPointerCapture(event.pointerId);
    if (touches.size === 2) {
      point(kPointer.cancel, place);
      const [a, b] = touches.values();
      pinchStart = distance(a, b);
    } else if (touches.size === 1) {
      point(kPointer.down, place);
    }
  });
  elements.canvas.addEventListener('pointermove', (event) => {
    const place = screenPixel(event);
    showPlace(place);
    if (!touches.has(event.pointerId)) return;
    touches.set(event.pointerId, place);
    if (pinchStart === null) point(kPointer.move, place);
  });
  function pointerEnds(event) {
    if (!touches.has(event.pointerId)) return;
    const place = screenPixel(event);
    if (pinchStart !== null) {
      const [a, b] = touches.values();
      const ratio = touches.size === 2 ? distance(a, b) / pinchStart : 1;
      const middle = touches.size === 2 ? { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 } : place;
      touches.clear();
      pinchStart = null;
      if (ratio >= kPinchRatio) point(kPointer.zoomIn, middle);
      else if (ratio <= 1 / kPinchRatio) point(kPointer.zoomOut, middle);
      return;
    }
    touches.delete(event.pointerId);
    point(event.type === 'pointercancel' ? kPointer.cancel : kPointer.up, place);
  }
  elements.canvas.addEventListener('pointerup', pointerEnds);
  elements.canvas.addEventListener('pointercancel', pointerEnds);
  elements.canvas.addEventListener('pointerleave', () => { elements.place.textContent = ''; });
  elements.canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  // The mouse's back and forward buttons go through the views, not the browser's history.
  elements.canvas.addEventListener('mouseup', (event) => { if (event.button === 3 || event.button === 4) event.preventDefault(); });
  elements.canvas.addEventListener('wheel', (event) => {
    if (event.deltaY === 0) return;
    event.preventDefault();
    point(event.deltaY < 0 ? kPointer.zoomIn : kPointer.zoomOut, screenPixel(event));
  }, { passive: false });
  elements.back.addEventListener('click', () => { point(kPointer.back, { x: 0, y: 0 }); elements.canvas.focus(); });
  elements.forward.addEventListener('click', () => { point(kPointer.forward, { x: 0, y: 0 }); elements.canvas.focus(); });
  elements.renderCommand.addEventListener('click', async () => {
    if (!session || !session.module) return;
    const command = session.module.UTF8ToString(session.module._web_render_command());
    if (command === '') {
      elements.message.textContent = 'No picture yet.';
      return;
    }
    await offerCopy(command, elements.command, elements.commandBox, 'render command');
  });

  elements.restart.addEventListener('click', () => start(elements.program.value, ''));
  elements.program.addEventListener('change', () => start(elements.program.value, ''));
  window.addEventListener('hashchange', () => {
    const wanted = fragment();
    if (wanted.given) start(wanted.program, wanted.keys, wanted.pace);
  });

  const first = fragment();
  start(first.program, first.keys, first.pace);
})();
