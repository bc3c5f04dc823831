// The official MCP SDK client drives glanzwerk-bridge against a real plug-in instance: every tool
// is called once, and a change proposed through "einstellungen_aendern" waits until the user
// accepts it and then changes the parameter.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { CallToolResultSchema } from '@modelcontextprotocol/sdk/types.js';

import { connectClient, lineReader, RewritingStdioTransport, startLiveInstance, writeSineWav } from './live-support.mjs';

const bridgeProgram = process.env.GLANZWERK_BRIDGE_PROGRAM;
const instanceProgram = process.env.GLANZWERK_LIVE_INSTANCE;
assert.ok(bridgeProgram && fs.existsSync(bridgeProgram), 'GLANZWERK_BRIDGE_PROGRAM must name the built program');
assert.ok(instanceProgram && fs.existsSync(instanceProgram), 'GLANZWERK_LIVE_INSTANCE must name the live instance program');

// Watchdogs only, far beyond what a test takes on a busy machine; each call's own answer is the check.
const limit = { timeout: 180000 };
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

test('analyse lists a track loaded in the reference player with its figures', limit, async () => {
    const file = path.join(instance.home, 'Referenzsong.wav');
    writeSineWav(file, 2, 997, 0.5);
    assert.equal(await instance.command(`laden ${file}`), 'ok');

    let player;
    const watchdog = Date.now() + 60000;
    for (;;) {
        player = (await callJson('analyse')).referenz_player;
        if (player.dateien.length > 0 || Date.now() > watchdog) break;
        await new Promise((resolve) => setTimeout(resolve, 100)); // only the polling pace
    }

    assert.equal(player.dateien.length, 1, JSON.stringify(player));
    const [track] = player.dateien;
    assert.deepEqual(Object.keys(track), ['name', 'lufs', 'true_peak_dbtp', 'lra_lu', 'ausgewaehlt']);
    assert.equal(track.name, 'Referenzsong');
    // A 997 Hz sine at half scale in both channels: -6 LUFS with its peak at -6 dBTP.
    assert.ok(Math.abs(track.lufs + 6) < 1, JSON.stringify(track));
    assert.ok(Math.abs(track.true_peak_dbtp + 6) < 1, JSON.stringify(track));
    assert.ok(track.lra_lu >= 0 && track.lra_lu < 1, JSON.stringify(track));
    assert.equal(track.ausgewaehlt, true);
});

test('requests beyond the reader limits are answered at once with their own id', limit, async () => {
    // JavaScript cannot write 1e400: the transport puts it where the marker text stands.
    const transport = new RewritingStdioTransport(bridgeProgram, instance.home, (line) => line.replace('"@1e400@"', '1e400'));
    const limits = new Client({ name: 'Grenztest', version: '0.0.1' });
    await limits.connect(transport);

    let deep = 0;
    for (let i = 0; i < 70; i++) deep = [deep];

    const cases = [
        ['more than 1000 members', Object.fromEntries(Array.from({ length: 1001 }, (_, i) => [`k${i}`, 0])), /mehr als 1000 Eintraege/],
        ['more than 20000 values', new Array(20001).fill(0), /mehr als 20000 Werte/],
        ['nesting deeper than 64', deep, /mehr als 64 Ebenen/],
        ['a number beyond any double', '@1e400@', /nicht endlich/],
    ];

    // "At once" is shown by the answer itself: the program's own refusal (-32602 with the limit's
    // reason), not the client's time-out, which is only a watchdog here.
    try {
        for (const [name, value, reason] of cases) {
            await assert.rejects(
                limits.request({ method: 'tools/call', params: { name: 'analyse', arguments: { x: value } } }, CallToolResultSchema, { timeout: 10000 }),
                (error) => error.code === -32602 && reason.test(error.message), name);
        }
    } finally {
        await limits.close();
    }

    // A NUL character is valid JSON: the request goes through and is proposed.
    const proposal = await callJson('einstellungen_aendern', { aenderungen: [{ id: 'out_gain', wert: 1 }], begruendung: 'Mit\u0000Null' });
    assert.equal(proposal.status, 'wartet_auf_bestaetigung');
});

test('half of a UTF-16 pair in any string argument is stored as U+FFFD and the call answered with its id', limit, async () => {
    // What a client sends when it cuts a text in the middle of an emoji: JSON.stringify writes the
    // lone half as an escape ("\ud83d").
    const halves = { high: 'Lachen \ud83d', low: 'Lachen \udc00', reversed: '\ude00\ud83d' };

    // Every string in a tool's arguments: the properties of type string, nested ones included.
    const fill = (schema, text) => {
        if (schema.type === 'string') return text;
        if (schema.type === 'array' && schema.items) return [fill(schema.items, text)];
        if (schema.type === 'object' && schema.properties) {
            return Object.fromEntries(Object.entries(schema.properties)
                .filter(([name]) => name !== 'instanz')
                .map(([name, property]) => [name, fill(property, text)])
                .filter(([, value]) => value !== undefined));
        }
        return undefined;
    };
    const wellFormed = (text) => text.replace(/[\ud800-\udfff]/gu, '\ufffd');

    const { tools } = await client.listTools();
    const withStrings = tools.filter((tool) => JSON.stringify(fill(tool.inputSchema, 'x')) !== '{}');
    assert.deepEqual(withStrings.map((tool) => tool.name), ['einstellungen_lesen', 'einstellungen_aendern', 'assistent_starten',
                                                              'schnappschuss_speichern', 'schnappschuss_laden', 'referenz_laden']);

    // Answered by the instance itself: not the bridge program's message that the instance gave no
    // reply (which a request the instance could not read would end with).
    const ask = async (name, args) => {
        const result = await client.request({ method: 'tools/call', params: { name, arguments: args } }, CallToolResultSchema);
        assert.doesNotMatch(result.content[0].text, /Keine Antwort|ohne Antwort|antwortet nicht|ausgelastet/, name);
        return result;
    };

    for (const [half, text] of Object.entries(halves)) {
        for (const tool of withStrings) {
            const result = await ask(tool.name, fill(tool.inputSchema, text));
            assert.doesNotMatch(result.content[0].text, /[\ud800-\udfff]/u, `${tool.name}, ${half}`);
        }

        const unmatched = await ask('analyse', { instanz: text });
        assert.equal(unmatched.isError, true);
        assert.ok(unmatched.content[0].text.startsWith(`Keine Instanz passt zu '${wellFormed(text)}'`), unmatched.content[0].text);
    }

    // Stored as U+FFFD: a snapshot's name and a proposal's reason.
    const saved = await callJson('schnappschuss_speichern', { name: 'Mix \ud83d' });
    assert.equal(saved.gespeichert, 'Mix \ufffd');

    for (const [text, stored] of [['Leiser \ud83d', 'Leiser U+FFFD'], ['\udc00Leiser', 'U+FFFDLeiser'], ['Leiser \ud83d\ude00', 'Leiser U+1F600']]) {
        const proposal = await callJson('einstellungen_aendern', { aenderungen: [{ id: 'out_gain', wert: -1 }], begruendung: text });
        assert.equal(await instance.command(`grund ${proposal.vorschlag}`), stored);
    }
});

test('values from the request come back as their JSON text, and an unknown choice text is skipped', limit, async () => {
    const unknownText = await call('einstellungen_aendern', { aenderungen: [{ id: 'max_mode', text: 'Quatsch' }], begruendung: 'Test' });
    assert.equal(unknownText.isError, true);
    assert.match(unknownText.text, /: ungültiger Text für max_mode: »Quatsch«\. Erlaubt: Transparent, Ausgewogen, Druckvoll, Clipper$/);

    const objects = await call('einstellungen_aendern', { aenderungen: [{ id: { a: 1 } }], reihenfolge: [{ modul: 'max' }], begruendung: 'Test' });
    assert.equal(objects.isError, true);
    assert.match(objects.text, /: unbekannt oder gesperrt: \{"a": 1\}; unbekanntes Modul in reihenfolge: \{"modul": "max"\}$/);

    const saved = await callJson('schnappschuss_speichern', { name: { a: 1 } });
    assert.equal(saved.gespeichert, '{"a": 1}');

    const noMatch = await call('analyse', { instanz: { spur: 'Mix' } });
    assert.equal(noMatch.isError, true);
    assert.match(noMatch.text, /^Keine Instanz passt zu '\{"spur": "Mix"\}'\. Vorhanden: /);

    for (const text of [unknownText.text, objects.text, noMatch.text]) assert.doesNotMatch(text, /0x/);
});

test('a phrase in "text" is no number and changes nothing', limit, async () => {
    const phrase = await call('einstellungen_aendern', { aenderungen: [{ id: 'out_gain', text: '3 dB lauter' }], begruendung: 'Test' });
    assert.equal(phrase.isError, true);
    assert.match(phrase.text, /»3 dB lauter« ist keine Zahl\. Erlaubt: -24\.0 dB bis \+24\.0 dB$/);

    const clamped = await callJson('einstellungen_aendern', { aenderungen: [{ id: 'eq_b2_freq', text: '1,5' }], begruendung: 'Test' });
    assert.deepEqual(clamped.aenderungen.map((c) => [c.nach, c.begrenzt]), [['10 Hz', true]]);
});

// Another local user's socket, listening as the user "nobody" on `host` at `port`; it reports every
// byte it receives as a line on its standard output.
async function listenAsNobody(host, port, ipv6Only = false) {
    const nobody = Number(execFileSync('id', ['-u', 'nobody']).toString());
    const script = `const net = require('net');
        const server = net.createServer((c) => c.on('data', (d) => process.stdout.write(JSON.stringify(d.toString()) + '\\n')));
        server.listen({ host: process.argv[1], port: Number(process.argv[2]), ipv6Only: process.argv[3] === 'ja' },
                      () => process.stdout.write('bereit ' + server.address().port + '\\n'));`;
    const child = spawn(process.execPath, ['-e', script, host, String(port), ipv6Only ? 'ja' : 'nein'],
                        { uid: nobody, gid: nobody, stdio: ['ignore', 'pipe', 'inherit'] });
    const nextLine = lineReader(child.stdout);
    const ready = await nextLine();
    assert.match(ready, /^bereit \d+$/);
    const stop = () => new Promise((resolve) => { child.on('exit', resolve); child.kill(); });
    return { port: Number(ready.split(' ')[1]), nextLine, stop };
}

function announcementOf(home, id) {
    return path.join(home, '.config', 'Brannvik Audio', 'Glanzwerk', 'Bruecke', `${id}.json`);
}

test('another user listening IPv6 only on the port, or a client without network, leaves the instance found', limit, async (t) => {
    if (process.getuid() !== 0) {
        t.skip('only root can listen as another user');
        return;
    }
    const file = announcementOf(instance.home, instance.id);
    const { port } = JSON.parse(fs.readFileSync(file, 'utf8'));

    // The kernel lets another user bind [::]:port IPv6 only beside the instance's 127.0.0.1.
    const squatter = await listenAsNobody('::', port, true);
    try {
        for (let i = 0; i < 2; i++) {
            const analysis = await call('analyse');
            assert.equal(analysis.isError, false, analysis.text);
            assert.ok(fs.existsSync(file), 'the live instance keeps its announcement');
        }

        // A client in a network namespace of its own sees no port at all.
        if (spawnSync('unshare', ['-n', 'true']).status !== 0) {
            t.diagnostic('this kernel refuses a network namespace (unshare -n): that part is left out');
        } else {
            const transport = new StdioClientTransport({ command: 'unshare', args: ['-n', bridgeProgram],
                                                         env: { PATH: process.env.PATH, HOME: instance.home }, stderr: 'pipe' });
            const sandboxed = new Client({ name: 'Sandbox', version: '0.0.1' });
            await sandboxed.connect(transport);
            try {
                const result = await sandboxed.callTool({ name: 'analyse', arguments: {} });
                assert.equal(result.isError, true);
                assert.match(result.content[0].text, /^Glanzwerk-Instanzen sind angemeldet, aber von diesem Programm aus nicht erreichbar/);
            } finally {
                await sandboxed.close();
            }
            assert.ok(fs.existsSync(file), 'a client that cannot see the port deletes nothing');
            const analysis = await call('analyse');
            assert.equal(analysis.isError, false, analysis.text);
        }
    } finally {
        await squatter.stop();
    }
});

test('a stale announcement whose port another user holds on ::ffff:0.0.0.0 is sent no line', limit, async (t) => {
    if (process.getuid() !== 0) {
        t.skip('only root can listen as another user');
        return;
    }
    const squatter = await listenAsNobody('::ffff:0.0.0.0', 0);
    const stale = announcementOf(instance.home, 'deadbeef');
    const announcement = { protokoll: 1, plugin: 'Glanzwerk', version: '1.0.1', instanz: 'deadbeef', port: squatter.port,
                           token: 'ab'.repeat(24), spur: 'Alt', erstellt: new Date().toISOString(),
                           netz: fs.readlinkSync('/proc/self/ns/net') };
    fs.writeFileSync(stale, JSON.stringify(announcement, null, 2).replace(/\n/g, '\r\n'), { mode: 0o600 });
    try {
        const listing = execFileSync(bridgeProgram, ['--instanzen'], { env: { PATH: process.env.PATH, HOME: instance.home } }).toString();
        assert.match(listing, new RegExp(`deadbeef  Port ${squatter.port}  Spur 'Alt'  nicht erreichbar: .*gehoert einem anderen Benutzer`));
        assert.match(listing, new RegExp(`${instance.id}  Port \\d+  erreichbar`));

        // A marker of our own, read after anything that came before it: it comes first.
        const marker = spawnSync(process.execPath, ['-e', `const c = require('net').connect(${squatter.port}, '127.0.0.1', () => c.end('markierung\\n'));`]);
        assert.equal(marker.status, 0);
        assert.equal(await squatter.nextLine(), JSON.stringify('markierung\n'), 'neither the token nor a request reached the stranger');
    } finally {
        fs.rmSync(stale, { force: true });
        await squatter.stop();
    }
});
