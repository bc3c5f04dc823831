// The official MCP SDK client drives glanzwerk-bridge against a real plug-in instance: every tool
// is called once, and a change proposed through "einstellungen_aendern" waits until the user
// accepts it and then changes the parameter.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';

import { connectClient, startLiveInstance } from './live-support.mjs';

const bridgeProgram = process.env.GLANZWERK_BRIDGE_PROGRAM;
const instanceProgram = process.env.GLANZWERK_LIVE_INSTANCE;
assert.ok(bridgeProgram && fs.existsSync(bridgeProgram), 'GLANZWERK_BRIDGE_PROGRAM must name the built program');
assert.ok(instanceProgram && fs.existsSync(instanceProgram), 'GLANZWERK_LIVE_INSTANCE must name the live instance program');

const limit = { timeout: 30000 };
let instance;
let client;

async function call(name, args = {}) {
    const result = await client.callTool({ name, arguments: args });
    assert.equal(result.content.length, 1);
    return { isError: result.isError === true, text: result.content[0].text };
}

async function callJson(name, args = {}) {
    const { isError, text } = await call(name, args);
    assert.equal(isError, false, text);
    return JSON.parse(text);
}

before(async () => {
    instance = await startLiveInstance(instanceProgram);
    client = await connectClient(bridgeProgram, instance.home);
});

after(async () => {
    await client?.close();
    await instance?.stop();
});

test('the read tools answer from the live instance', limit, async () => {
    const instances = await callJson('instanzen');
    assert.equal(instances.length, 1);
    assert.equal(instances[0].instanz, instance.id);
    assert.equal(instances[0].abtastrate, 48000);
    assert.deepEqual(instances[0].kette.map((m) => m.schluessel), ['eq', 'match', 'bal', 'dyn', 'bass', 'imp', 'exc', 'img', 'max']);

    const analysis = await callJson('analyse');
    assert.deepEqual(Object.keys(analysis), ['lautheit', 'signal', 'regelung', 'spektrum_ausgang', 'stereo', 'referenz',
                                             'referenz_player', 'assistent', 'offene_vorschlaege']);
    assert.equal(analysis.assistent, 'bereit');

    const settings = await callJson('einstellungen_lesen', { modul: 'Maximizer' });
    assert.deepEqual(Object.keys(settings), ['Maximizer']);
    assert.ok(settings.Maximizer.parameter.some((p) => p.id === 'max_ceiling' && p.wert === -1));

    const status = await callJson('assistent_status');
    assert.equal(status.zustand, 'bereit');
});

test('a change waits for the user, is accepted and then changes the parameter', limit, async () => {
    const saved = await callJson('schnappschuss_speichern', { name: 'Anfang' });
    assert.deepEqual(saved, { gespeichert: 'Anfang', alle: ['Anfang'] });

    const proposal = await callJson('einstellungen_aendern', {
        aenderungen: [{ id: 'out_gain', wert: 2.5 }, { id: 'compare', wert: 1 }],
        begruendung: 'Etwas lauter',
    });
    assert.equal(proposal.status, 'wartet_auf_bestaetigung');
    assert.deepEqual(proposal.aenderungen, [{ id: 'out_gain', name: 'Ausgang', von: '0.0 dB', nach: '+2.5 dB' }]);
    assert.equal(proposal.uebersprungen, 'unbekannt oder gesperrt: compare');
    assert.equal(await instance.command('wert out_gain'), '0', 'nothing changes before the user accepts');

    const waiting = await callJson('vorschlag_status', { vorschlag: proposal.vorschlag });
    assert.equal(waiting.vorschlaege[0].status, 'wartet_auf_bestaetigung');
    assert.equal((await callJson('analyse')).offene_vorschlaege, 1);

    assert.equal(await instance.command(`annehmen ${proposal.vorschlag}`), 'ok');
    assert.equal(await instance.command('wert out_gain'), '2.5');
    const accepted = await callJson('vorschlag_status', { vorschlag: proposal.vorschlag });
    assert.equal(accepted.vorschlaege[0].status, 'uebernommen');

    // Back to the snapshot: proposed through the same rules, and it too waits.
    const back = await callJson('schnappschuss_laden', { name: 'Anfang', begruendung: 'Vergleich' });
    assert.equal(back.status, 'wartet_auf_bestaetigung');
    assert.deepEqual(back.aenderungen, [{ id: 'out_gain', name: 'Ausgang', von: '+2.5 dB', nach: '0.0 dB' }]);
});

test('the assistant, the reference and the meter reset reach their handlers', limit, async () => {
    const run = await callJson('assistent_starten', { klangziel: 'warm', begruendung: 'Waermer' });
    assert.equal(run.aktion, 'assistent');
    assert.equal(run.status, 'wartet_auf_bestaetigung');
    assert.equal(run.aenderungen[0].nach, 'Warm');

    const missing = await call('referenz_laden', { pfad: '/gibt/es/nicht.wav' });
    assert.equal(missing.isError, true);
    assert.match(missing.text, /Datei nicht gefunden \(absoluten Pfad angeben\)$/);

    const reset = await callJson('messung_zuruecksetzen');
    assert.deepEqual(reset, { status: 'zurückgesetzt – integrierte Lautheit und LRA beginnen neu' });
});
