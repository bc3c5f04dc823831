// The standalone program in a real window on a virtual display, with its AI bridge forced on and
// a HOME of its own. The official MCP SDK client starts glanzwerk-bridge and proposes changes; the
// test clicks "Übernehmen" and "Verwerfen" in the window the way a person does (xdotool, through
// the X server's test extension) and reads the result back through the bridge.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { connectClient } from './live-support.mjs';

const standalone = process.env.GLANZWERK_STANDALONE;
const bridgeProgram = process.env.GLANZWERK_BRIDGE_PROGRAM;
const screenshots = process.env.GLANZWERK_SCREENSHOTS;
assert.ok(standalone && fs.existsSync(standalone), 'GLANZWERK_STANDALONE must name the built standalone program');
assert.ok(bridgeProgram && fs.existsSync(bridgeProgram), 'GLANZWERK_BRIDGE_PROGRAM must name the built bridge program');
assert.ok(process.env.DISPLAY, 'the test needs an X display (run-with-display.sh)');

// Design units of the editor canvas (1100 × 760); the overlays start 104 below its top.
const canvas = { width: 1100, height: 760 };
const overlayTop = 104;
const points = {
    accept: { x: 162 + 80, y: overlayTop + 512 + 16 },
    reject: { x: 332 + 65, y: overlayTop + 512 + 16 },
    bridgeClose: { x: 814 + 70, y: overlayTop + 576 + 16 },
    assistantButton: { x: 566 + 98, y: 10 + 18 },
    assistantStart: { x: 258 + 100, y: overlayTop + 526 + 16 },
    assistantCancel: { x: 428 + 65, y: overlayTop + 526 + 16 },
    assistantClose: { x: 702 + 70, y: overlayTop + 526 + 16 },
};
// Points inside the orange buttons, clear of their texts: "Zuhören starten" in the assistant
// overlay and "Übernehmen" in the bridge overlay.
const orange = {
    start: { x: 258 + 12, y: overlayTop + 526 + 16 },
    accept: { x: 162 + 12, y: overlayTop + 512 + 16 },
};
// A watchdog only: a test takes a few seconds, a wait inside it at most waitFor's watchdog.
const limit = { timeout: 180000 };

let home;
let app;
let client;
let editorOrigin;

function xdotool(...args) {
    return execFileSync('xdotool', args, { encoding: 'utf8' }).trim();
}

/** Looks until the probe finds what it waits for; the time is only a watchdog, ten times what the
    slowest wait (the program's start) takes on a busy machine. */
async function waitFor(what, probe, watchdogMs = 90000) {
    const end = Date.now() + watchdogMs;
    for (;;) {
        const value = await probe();
        if (value) return value;
        if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
        await sleep(100);
    }
}

/** The editor's top-left corner on the screen: the window holds the 1100 × 760 editor at its
    bottom, inside a border of equal width left, right and below (above it: the title bar and
    perhaps the wrapper's notice). */
function findEditor(windowId) {
    const shell = Object.fromEntries(xdotool('getwindowgeometry', '--shell', windowId).split('\n').map((line) => line.split('=')));
    const [x, y, width, height] = ['X', 'Y', 'WIDTH', 'HEIGHT'].map((key) => Number(shell[key]));
    const border = (width - canvas.width) / 2;
    assert.ok(border >= 0 && border < 20, `window ${width}×${height} does not hold the editor at scale 1`);
    return { x: x + border, y: y + height - border - canvas.height };
}

async function clickAt(point) {
    const x = Math.round(editorOrigin.x + point.x);
    const y = Math.round(editorOrigin.y + point.y);
    xdotool('mousemove', '--sync', String(x), String(y));
    await sleep(150);
    xdotool('click', '1');
    await sleep(150);
}

/** The colour on the screen at a point of the editor, grabbed as a one-pixel PPM image whose
    last three bytes are its red, green and blue. */
function pixelAt(point) {
    const file = path.join(home, 'pixel.ppm');
    const x = Math.round(editorOrigin.x + point.x);
    const y = Math.round(editorOrigin.y + point.y);
    execFileSync('scrot', ['-o', '-a', `${x},${y},1,1`, file]);
    const bytes = fs.readFileSync(file);
    const [red, green, blue] = bytes.subarray(bytes.length - 3);
    return { red, green, blue };
}

/** Whether an orange button is on the screen at full strength at the point: shown, and taking
    clicks (a dimmed one is dark brown). */
function showsOrangeButton(point) {
    const { red, green, blue } = pixelAt(point);
    return red > 200 && green > 70 && green < 180 && blue < 110;
}

function screenshot(name) {
    const file = path.join(screenshots, `${name}.png`);
    fs.rmSync(file, { force: true });
    const area = [editorOrigin.x, editorOrigin.y, canvas.width, canvas.height].join(',');
    execFileSync('scrot', ['-o', '-a', area, file]);
}

async function callJson(name, args = {}) {
    const result = await client.callTool({ name, arguments: args });
    assert.notEqual(result.isError, true, result.content[0].text);
    return JSON.parse(result.content[0].text);
}

async function ceiling() {
    const settings = await callJson('einstellungen_lesen', { modul: 'Maximizer' });
    return settings.Maximizer.parameter.find((p) => p.id === 'max_ceiling').wert;
}

/** Waits until the bridge overlay shows the proposal and its buttons take clicks: they do once it
    has been on the screen for a moment, and "Übernehmen" then shows in full colour. */
async function waitUntilDecidable() {
    await waitFor('the proposal to take clicks', () => showsOrangeButton(orange.accept));
}

/** Clicks the point of the decidable proposal once and waits until the proposal is decided. */
async function decide(proposal, point) {
    await waitUntilDecidable();
    await clickAt(point);
    return waitFor('the decision', async () => {
        const status = (await callJson('vorschlag_status', { vorschlag: proposal })).vorschlaege[0].status;
        return status !== 'wartet_auf_bestaetigung' ? status : null;
    });
}

before(async () => {
    home = fs.mkdtempSync(path.join(os.tmpdir(), 'glanzwerk-window-'));
    app = spawn(standalone, [], {
        env: { PATH: process.env.PATH, HOME: home, DISPLAY: process.env.DISPLAY, XAUTHORITY: process.env.XAUTHORITY ?? '',
               GLANZWERK_KI_BRUECKE: '1' },
        stdio: ['ignore', 'ignore', 'inherit'],
    });

    const folder = path.join(home, '.config', 'Brannvik Audio', 'Glanzwerk', 'Bruecke');
    await waitFor('the announcement', () => fs.existsSync(folder) && fs.readdirSync(folder).some((f) => f.endsWith('.json')));
    const windowId = await waitFor('the window', () => {
        try {
            return xdotool('search', '--onlyvisible', '--name', '^Glanzwerk$').split('\n')[0];
        } catch {
            return null;
        }
    });
    editorOrigin = findEditor(windowId);
    client = await connectClient(bridgeProgram, home, 'Fenstertest');
});

after(async () => {
    await client?.close();
    if (app && app.exitCode === null) {
        app.kill('SIGTERM');
        await new Promise((resolve) => (app.exitCode !== null || app.signalCode !== null ? resolve() : app.on('exit', resolve)));
    }
    if (home) fs.rmSync(home, { recursive: true, force: true });
});

test('the assistant overlay starts and cancels listening from the real window', limit, async () => {
    await clickAt(points.assistantButton);
    await waitFor('the assistant overlay', () => showsOrangeButton(orange.start));
    screenshot('window-assistant-overlay');

    await clickAt(points.assistantStart);
    await waitFor('listening', async () => (await callJson('assistent_status')).zustand === 'hoert_zu');
    // "Jetzt auswerten" (not orange) now lies where Start was, and "Abbrechen" beside it.
    await waitFor('the listening buttons', () => !showsOrangeButton(orange.start));
    screenshot('window-assistant-overlay-listening');

    // "Abbrechen" brings the assistant back, and Start with it.
    await clickAt(points.assistantCancel);
    await waitFor('the cancel', async () => (await callJson('assistent_status')).zustand === 'bereit');
    await waitFor('the start button back', () => showsOrangeButton(orange.start));
    await clickAt(points.assistantClose);
    await waitFor('the overlay to close', () => !showsOrangeButton(orange.start));
});

test('a proposal accepted with a click in the window changes the parameter', limit, async () => {
    assert.equal(await ceiling(), -1);
    const proposal = await callJson('einstellungen_aendern', {
        aenderungen: [{ id: 'max_ceiling', wert: -2 }],
        begruendung: 'Mehr Abstand zur Decke für verlustbehaftete Formate',
    });
    assert.equal(proposal.status, 'wartet_auf_bestaetigung');
    assert.equal(await ceiling(), -1, 'nothing changes before the user accepts');

    await waitUntilDecidable();
    screenshot('window-bridge-overlay-proposal');
    assert.equal(await decide(proposal.vorschlag, points.accept), 'uebernommen');
    assert.equal(await ceiling(), -2);
    screenshot('window-bridge-overlay-accepted');
});

test('a second proposal rejected with a click stays unapplied', limit, async () => {
    const proposal = await callJson('einstellungen_aendern', {
        aenderungen: [{ id: 'max_ceiling', wert: -3 }],
        begruendung: 'Noch etwas mehr Abstand',
    });
    assert.equal(proposal.status, 'wartet_auf_bestaetigung');

    assert.equal(await decide(proposal.vorschlag, points.reject), 'verworfen');
    assert.equal(await ceiling(), -2);
    const { offene_vorschlaege: open } = await callJson('analyse');
    assert.equal(open, 0);
    await clickAt(points.bridgeClose);
});
