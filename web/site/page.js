// The page around the two programs: it starts a session of the chosen program (a fresh
// WebAssembly module each time), paints the frames the web display hands over on the
// canvas, passes the browser's keys to the program's key table, and offers Break, Save
// picture and Copy link. Outside text (the link's fragment, error messages) is only
// ever set as text, never as markup.
'use strict';

(() => {
  const kBlinkHalfPeriodMs = 267;  // the PC's cursor turns on or off every 16 frames
  const kPcAspect = 4 / 3;
  const kEnds = ['ended', 'break', 'graphics', 'script'];

  const elements = {
    program: document.getElementById('program'),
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
  };
  const context = elements.canvas.getContext('2d');

  // What the tests and anyone curious can read: the state of the session.
  const status = {
    state: 'loading', end: null, prompts: 0, pictures: 0, frames: 0, mode: null,
    firstPromptAt: null, lastKeyAt: null, pictureAt: null,  // performance.now(), for the benchmark
  };
  window.pageStatus = status;

  let session = null;        // the running session, or null
  let savedCount = 0;        // pictures saved from this page, for their file names
  const loadedScripts = {};  // program -> promise of its module factory

  // ---- Frames: the web display's RGBA pixels, painted at the browser's pace.
  const frame = { lit: null, unlit: null, width: 0, height: 0 };
  const offscreen = document.createElement('canvas');
  const offscreenContext = offscreen.getContext('2d');
  let paintRequested = false;
  let shownPhase = null;

  function requestPaint() {
    if (paintRequested) return;
    paintRequested = true;
    requestAnimationFrame(paint);
  }

  function paint() {
    paintRequested = false;
    fitCanvas();
    if (!frame.unlit) return;
    const lit = frame.lit !== null && Math.floor(performance.now() / kBlinkHalfPeriodMs) % 2 === 0;
    const image = lit ? frame.lit : frame.unlit;
    if (offscreen.width !== frame.width || offscreen.height !== frame.height) {
      offscreen.width = frame.width;
      offscreen.height = frame.height;
    }
    offscreenContext.putImageData(image, 0, 0);
    context.imageSmoothingEnabled = false;
    context.drawImage(offscreen, 0, 0, elements.canvas.width, elements.canvas.height);
    drawBox();
    shownPhase = lit;
    ++status.frames;
  }

  // The blinking cursor: repaint whenever its phase changes.
  function blink() {
    if (frame.lit !== null) {
      const lit = Math.floor(performance.now() / kBlinkHalfPeriodMs) % 2 === 0;
      if (lit !== shownPhase) requestPaint();
    }
    requestAnimationFrame(blink);
  }
  requestAnimationFrame(blink);

  // The PC's screen at 4:3, as large as the page allows, in device pixels so that it
  // stays crisp on high-DPI screens.
  function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const room = elements.box.getBoundingClientRect();
    const maxWidth = Math.max(160, room.width - 16);
    const maxHeight = Math.max(120, window.innerHeight - room.top - 96);
    let width = Math.min(maxWidth, maxHeight * kPcAspect);
    width = Math.floor(width);
    const height = Math.floor(width / kPcAspect);
    elements.canvas.style.width = width + 'px';
    elements.canvas.style.height = height + 'px';
    const deviceWidth = Math.round(width * ratio);
    const deviceHeight = Math.round(height * ratio);
    if (elements.canvas.width !== deviceWidth || elements.canvas.height !== deviceHeight) {
      elements.canvas.width = deviceWidth;
      elements.canvas.height = deviceHeight;
      shownPhase = null;
    }
  }
  window.addEventListener('resize', requestPaint);

  function copyImage(module, pointer, width, height) {
    const bytes = new Uint8ClampedArray(module.HEAPU8.buffer, pointer, width * height * 4);
    return new ImageData(new Uint8ClampedArray(bytes), width, height);
  }

  // ---- The hooks the web display calls (Module.page).
  function makeHooks(own) {
    return {
      present(rgba, rgbaCursor, width, height) {
        if (own !== session) return;
        frame.unlit = copyImage(own.module, rgba, width, height);
        frame.lit = rgbaCursor ? copyImage(own.module, rgbaCursor, width, height) : null;
        frame.width = width;
        frame.height = height;
        status.mode = rgbaCursor ? 'text' : 'graphics';
        shownPhase = null;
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
      waitForKey() {
        return new Promise((resolve) => {
          if (own !== session) return;
          ++status.prompts;
          if (status.firstPromptAt === null) status.firstPromptAt = performance.now();
          status.state = 'waiting';
          own.keyArrived = () => { own.keyArrived = null; status.state = 'running'; resolve(); };
        });
      },
      pictureStands() {
        if (own !== session) return;
        ++status.pictures;
        status.pictureAt = performance.now();
        elements.save.disabled = false;
      },
    };
  }

  function keyTyped() {
    status.lastKeyAt = performance.now();
    if (session && session.keyArrived) session.keyArrived();
  }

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

  async function start(program, replay) {
    const own = { program, module: null, keyArrived: null, keyName: 0, box: 0 };
    session = own;
    status.state = 'loading';
    status.end = null;
    status.prompts = 0;
    status.pictures = 0;
    status.firstPromptAt = status.lastKeyAt = status.pictureAt = null;
    elements.ended.hidden = true;
    elements.linkBox.hidden = true;
    elements.commandBox.hidden = true;
    elements.place.textContent = '';
    elements.save.disabled = true;
    elements.message.textContent = '';
    elements.program.value = program;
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
    elements.canvas.focus();
    // The link's keys go on the heap: a long fragment would not fit on the stack.
    const replayBytes = module.lengthBytesUTF8(replay) + 1;
    const replayText = module._malloc(replayBytes);
    module.stringToUTF8(replay, replayText, replayBytes);
    const end = await module.ccall('web_run', 'number', ['number'], [replayText], { async: true });
    module._free(replayText);
    if (own !== session) return;
    status.end = kEnds[end] || 'ended';
    status.state = 'ended';
    if (end === 3) {
      const why = module.UTF8ToString(module._web_error());
      elements.message.textContent = 'The link\u2019s keys cannot be replayed: ' + why;
    } else if (end === 2) {
      elements.message.textContent = "BGI Error: Graphics not initialized (use 'initgraph')";
    }
    elements.ended.hidden = false;
    elements.restart.focus();
  }

  // ---- Links: #program=NAME&keys=KEY-SCRIPT
  function fragment() {
    const parameters = new URLSearchParams(window.location.hash.slice(1));
    const program = parameters.get('program');
    return {
      program: program === 'radiolar' ? 'radiolar' : 'biomorph',
      keys: parameters.get('keys') || '',
      given: program !== null || parameters.has('keys'),
    };
  }

  function sessionLink() {
    if (!session || !session.module) return null;
    const keys = session.module.UTF8ToString(session.module._web_script());
    const parameters = new URLSearchParams({ program: session.program, keys });
    return window.location.href.split('#')[0] + '#' + parameters.toString();
  }

  elements.copyLink.addEventListener('click', async () => {
    const link = sessionLink();
    if (link === null) return;
    elements.link.value = link;
    elements.linkBox.hidden = false;
    try {
      await navigator.clipboard.writeText(link);
      elements.message.textContent = 'The link is copied.';
    } catch (error) {
      elements.message.textContent = 'Copy the link from the field below.';
    }
    elements.canvas.focus();
  });

  // ---- Save picture: the file as the programs' --save writes it.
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
    ++savedCount;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'image/png' }));
    link.download = session.program + '-' + String(savedCount).padStart(4, '0') + '.png';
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

  elements.canvas.addEventListener('keydown', (event) => {
    if (!session || !session.module || event.isComposing) return;
    // Ctrl-C copies a selection when there is one; otherwise it is the break key.
    if (event.ctrlKey && (event.key === 'c' || event.key === 'C') && String(window.getSelection()) !== '') return;
    const result = keyDown(event.key, oneCharacter(event.key), modifierBits(event));
    if (result === 0) return;
    event.preventDefault();
    if (result === 2) savePicture();
    else keyTyped();
  });

  // The text field: characters come as input (on-screen keyboards send no key names),
  // the keys without a character as keydown. The field always holds one blank before
  // the caret, so that an on-screen keyboard's Backspace, which often comes only as an
  // input that deletes, has something to delete.
  const kFieldStart = ' ';
  function resetField() {
    elements.typing.value = kFieldStart;
    elements.typing.setSelectionRange(kFieldStart.length, kFieldStart.length);
  }
  resetField();
  elements.typing.addEventListener('input', (event) => {
    if (session && session.module) {
      if (event.inputType && event.inputType.startsWith('delete')) {
        keyDown('Backspace', 0, 0);
      } else if (event.inputType === 'insertLineBreak') {
        keyDown('Enter', 0, 0);
      } else {
        const value = elements.typing.value;
        const typed = value.startsWith(kFieldStart) ? value.slice(kFieldStart.length) : value;
        for (const character of typed) session.module._web_type_character(character.codePointAt(0));
      }
      keyTyped();
    }
    resetField();
  });
  elements.typing.addEventListener('keydown', (event) => {
    if (!session || !session.module || oneCharacter(event.key) !== 0 || event.key === 'Unidentified') return;
    const result = keyDown(event.key, 0, modifierBits(event));
    if (result === 1) {
      event.preventDefault();
      keyTyped();
    }
  });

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

  function point(kind, place) {
    if (!session || !session.module || status.mode !== 'graphics') return;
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
    elements.command.value = command;
    elements.commandBox.hidden = false;
    try {
      await navigator.clipboard.writeText(command);
      elements.message.textContent = 'The render command is copied.';
    } catch (error) {
      elements.message.textContent = 'Copy the render command from the field below.';
    }
    elements.canvas.focus();
  });

  elements.restart.addEventListener('click', () => start(elements.program.value, ''));
  elements.program.addEventListener('change', () => start(elements.program.value, ''));
  window.addEventListener('hashchange', () => {
    const wanted = fragment();
    if (wanted.given) start(wanted.program, wanted.keys);
  });

  const first = fragment();
  start(first.program, first.keys);
})();
