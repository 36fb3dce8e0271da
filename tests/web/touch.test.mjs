// Real touches, not self-play, through the DevTools protocol as a touch screen delivers them:
// taps through the title and the patient selection; a tool dragged by one finger while a second
// finger touches elsewhere and lifts (the tool stays with the first finger and docks); a stroke
// drawn with a finger on the drawing board; the picture saved and read back from the page's
// storage; the album counter kept across a reload.
import * as h from './harness.mjs';

const env = await h.prerequisites();
const server = await h.startServer(env.site);
const browser = await h.launch(env);
const viewport = { width: 360, height: 640 };
const EYE_PREFIXES = ['brn_nv', 'hr_nv', 'yz_boy', 'br_boy'];
const dist = (a, b) => Math.hypot(a.x - b.x, a.y - b.y);

// The longest run of the board's red pen along any row of the PNG `bytes`, as a share of its width.
async function longestRedRun(page, bytes) {
  return page.evaluate(async (data) => {
    const bitmap = await createImageBitmap(new Blob([new Uint8Array(data)], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = canvas.getContext('2d');
    g.drawImage(bitmap, 0, 0);
    const { data: px, width, height } = g.getImageData(0, 0, bitmap.width, bitmap.height);
    let best = 0;
    for (let y = 0; y < height; ++y) {
      let run = 0;
      for (let x = 0; x < width; ++x) {
        const i = (y * width + x) * 4;
        const red = px[i] > 170 && px[i + 1] < 70 && px[i + 2] < 70;
        run = red ? run + 1 : 0;
        best = Math.max(best, run);
      }
    }
    return { share: best / width, width, height };
  }, [...bytes]);
}

try {
  const context = await browser.newContext({ viewport, hasTouch: true, acceptDownloads: true });

  // ---- taps through the title and the selection, a two-finger drag in the first examination
  {
    const { page } = await h.openPage(context, 'game');
    await page.goto(`${server.url}index.html`);
    await h.firstFrame(page);
    const fingers = await h.Fingers.on(page);
    const start = await h.waitForPicture(page, 'start_1.png');
    await h.sleep(1800); // the title drops in first
    await fingers.tap(start.x, start.y);
    const card = await h.waitForPicture(page, 'select1.png');
    h.check(true, 'a tap on start leads to the patient selection');
    await h.sleep(1200);
    await fingers.tap(card.x, card.y);
    const next = await h.waitForPicture(page, 'next_1.png', 3);
    await h.sleep(400);
    await fingers.tap(next.x, next.y);
    await h.waitForPicture(page, 'qingxi.png', 5);
    h.check((await h.screen(page)) === 'CleanEyeScene', 'taps on a patient and next lead to the eye rinse');
    await h.sleep(1500);

    let eye = null;
    for (const prefix of EYE_PREFIXES) {
      const at = await h.locate(page, `${prefix}_eye_left_1.png`);
      if (at.length) eye = at[0];
    }
    if (!eye) h.fail('no eye found on the eye rinse');
    const tools = (await h.locate(page, 'qingxi.png')).sort((a, b) => a.x - b.x);
    const home = tools[0];
    const toolNear = async (p) => (await h.locate(page, 'qingxi.png')).reduce((best, t) => (!best || dist(t, p) < dist(best, p) ? t : best), null);

    // Finger 0 takes the bottle and moves it up and aside, away from the eyes (near one it
    // snaps to the eye's dock); finger 1 lands elsewhere, moves and lifts meanwhile.
    await fingers.start(0, home.x, home.y);
    await h.sleep(60);
    const aside = { x: home.x - 40, y: home.y - 40 };
    await fingers.slide(0, home.x, home.y, aside.x, aside.y, 8);
    await fingers.start(1, viewport.width - 40, 120);
    await fingers.slide(1, viewport.width - 40, 120, viewport.width - 80, 160, 5);
    await h.sleep(80);
    let tool = await toolNear(aside);
    h.check(dist(tool, aside) < 6, `the bottle follows the first finger while a second one is down (${dist(tool, aside).toFixed(1)} px off)`);
    await fingers.end(1);
    const further = { x: aside.x + 10, y: aside.y - 20 };
    await fingers.slide(0, aside.x, aside.y, further.x, further.y, 4);
    await h.sleep(80);
    tool = await toolNear(further);
    h.check(dist(tool, further) < 6, 'the second finger lifting neither takes nor drops the bottle: it still follows the first');
    await fingers.slide(0, further.x, further.y, eye.x, eye.y, 12);
    await h.sleep(150);
    const docked = await toolNear(eye);
    await fingers.end(0);
    await h.sleep(1000);
    tool = await toolNear(docked);
    h.check(dist(docked, eye) < 100 && dist(tool, docked) < 3 && dist(tool, home) > 60,
      `brought to the eye, the bottle docks there and stays after the finger lifts (${dist(tool, eye).toFixed(1)} px from the eye's centre)`);
    await page.close();
  }

  // ---- a stroke on the drawing board, the picture saved and read back ------------------------
  {
    const { page, lines } = await h.openPage(context, 'board');
    // The player plays to the result screen quickly and hands the game over there.
    await page.goto(`${server.url}index.html?autoplay&patient=1&seed=3&fast=8&stop-at=DisplayScene`);
    await h.waitFor(() => lines.includes('finished'), 300, 'self-play to the result screen');
    const fingers = await h.Fingers.on(page);
    await h.sleep(1500);
    const draw = await h.waitForPicture(page, 'ui_draw_button1.png');
    await fingers.tap(draw.x, draw.y);
    await h.waitForPicture(page, 'draw_xdt.png', 5);
    await h.sleep(1000);
    // Across the board, below the face's middle.
    const y = viewport.height * 0.62;
    await fingers.start(0, 50, y);
    await fingers.slide(0, 50, y, viewport.width - 50, y, 30);
    await fingers.end(0);
    await h.sleep(300);
    // Back closes a menu left open, then leaves; each press is given time to land.
    let left = false;
    for (let i = 0; i < 4 && !left; ++i) {
      await page.evaluate(() => eyeclinicWeb.pressBack());
      const end = Date.now() + 2000;
      while (!left && Date.now() < end) {
        left = (await h.screen(page)) === 'DisplayScene';
        await h.sleep(100);
      }
    }
    if (!left) h.fail('Back did not leave the board for the result screen');
    h.check(true, 'Back leaves the board for the result screen');
    const before = await h.settings(page, h.SELF_PLAY_FOLDER);
    const photo = await h.waitForPicture(page, 'photo.png');
    await fingers.tap(photo.x, photo.y);
    const counter = (text) => Number((/^CAKE_PICTURE\ti\t(\d+)$/m.exec(text || '') || [])[1] || 0);
    await h.waitFor(async () => counter(await h.settings(page, h.SELF_PLAY_FOLDER)) === counter(before) + 1, 20, 'the album counter to go up');
    // Self-play's album is a folder of its own beside its settings.
    const picture = `${h.SELF_PLAY_FOLDER}/album/${counter(before)}.png`;
    const bytes = await page.evaluate((p) => Array.from(Module.FS.readFile(p)), picture);
    const red = await longestRedRun(page, bytes);
    h.check(red.share > 0.4, `the saved picture ${picture} (${red.width}x${red.height}) holds the finger's stroke (a red run ${Math.round(red.share * 100)}% of its width)`);
    await h.waitFor(() => page.evaluate(() => !Module.eyeclinicPersistPending()), 10, 'the storage copy');
    await page.close();

    // ---- a reload keeps the album counter and the picture --------------------------------------
    // The same game's storage again: self-play, stopping at once on the title.
    const again = await h.openPage(context, 'reloaded');
    await again.page.goto(`${server.url}index.html?autoplay&fast=8&stop-at=PN_GameStart`);
    await h.waitFor(() => again.lines.includes('finished'), 60, 'the title');
    h.check(counter(await h.settings(again.page, h.SELF_PLAY_FOLDER)) === counter(before) + 1, 'after a reload the album counter is kept');
    const kept = await again.page.evaluate((p) => Array.from(Module.FS.readFile(p)), picture);
    h.check(kept.length === bytes.length, 'after a reload the saved picture is kept whole');
    // The title may still be coming in on a loaded machine when self-play says it is there.
    const switches = await h.waitFor(async () => { const at = await h.locate(again.page, 'sound_1.png'); return at.length ? at : null; },
      10, 'the music switch');
    h.check(switches.length === 1, 'a fresh start shows the music switch on');
    await again.page.close();
  }
} finally {
  await browser.close();
  await server.close();
}
