// An MCP client as AI applications use it (the official TypeScript SDK) starts glanzwerk-bridge,
// initialises, lists the tools and calls them against a fake plug-in instance on 127.0.0.1 that
// is announced in a temporary HOME.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { EmptyResultSchema } from '@modelcontextprotocol/sdk/types.js';

const program = process.env.GLANZWERK_BRIDGE_PROGRAM;
assert.ok(program && fs.existsSync(program), 'GLANZWERK_BRIDGE_PROGRAM must name the built program');

const token = 'f'.repeat(48);
const noInstance = 'Keine Glanzwerk-Instanz mit eingeschalteter KI-Brücke gefunden. '
    + 'Im Plugin oben »KI-Brücke« öffnen und »Brücke aktiv« einschalten.';

const toolNames = [
    'instanzen', 'analyse', 'einstellungen_lesen', 'einstellungen_aendern', 'vorschlag_status',
    'assistent_starten', 'assistent_status', 'schnappschuss_speichern', 'schnappschuss_laden',
    'referenz_laden', 'messung_zuruecksetzen',
];
const readOnlyTools = new Set(['instanzen', 'analyse', 'einstellungen_lesen', 'vorschlag_status', 'assistent_status']);

// A plug-in instance as seen from the bridge: one request line per connection, one reply line.
// What it answers depends on the method; every request is kept for the checks.
function startFakeInstance(id, trackName) {
    const requests = [];
    const server = net.createServer((socket) => {
        let buffer = '';
        socket.setEncoding('utf8');
        socket.on('error', () => {});
        socket.on('data', (chunk) => {
            buffer += chunk;
            const newline = buffer.indexOf('\n');
            if (newline < 0) return;

            const request = JSON.parse(buffer.slice(0, newline));
            requests.push(request);
            const reply = (value) => socket.end(JSON.stringify(value) + '\n');

            if (request.token !== token) return reply({ ok: false, fehler: 'Zugang verweigert (falscher Schlüssel)' });

            switch (request.methode) {
                case 'info':
                    return reply({ ok: true, ergebnis: { plugin: 'Glanzwerk', version: '1.0.1', instanz: id, spur: trackName } });
                case 'analyse':
                    // A text with a bell character: the reply must still be JSON that strict readers take.
                    return reply({ ok: true, ergebnis: { lautheit: { integriert: -14.2, true_peak: null }, hinweis: 'Klingel \u0007 Ende' } });
                case 'aendern':
                    return reply({ ok: false, fehler: 'Unbekannter Parameter: eq_b9_gain' });
                case 'referenz_laden':
                    return socket.end(); // closes without a reply
                default:
                    return reply({ ok: true, ergebnis: { methode: request.methode, parameter: request.parameter } });
            }
        });
    });

    return new Promise((resolve) => {
        server.listen(0, '127.0.0.1', () => resolve({ server, port: server.address().port, requests }));
    });
}

function announce(home, id, port, trackName) {
    const folder = path.join(home, '.config', 'Brannvik Audio', 'Glanzwerk', 'Bruecke');
    fs.mkdirSync(folder, { recursive: true });
    const announcement = { protokoll: 1, plugin: 'Glanzwerk', version: '1.0.1', instanz: id, port, token, spur: trackName,
                           erstellt: new Date().toISOString(), netz: fs.readlinkSync('/proc/self/ns/net') };
    const file = path.join(folder, `${id}.json`);
    fs.writeFileSync(file, JSON.stringify(announcement, null, 2).replace(/\n/g, '\r\n'));
    return file;
}

async function connectClient(home, name = 'Knotentest') {
    const env = { PATH: process.env.PATH, HOME: home };
    const transport = new StdioClientTransport({ command: program, args: [], env, stderr: 'pipe' });
    const client = new Client({ name, version: '0.0.1' });
    await client.connect(transport);
    return client;
}

function textOf(result) {
    assert.equal(result.content.length, 1);
    assert.equal(result.content[0].type, 'text');
    return result.content[0].text;
}

// A reply the client cannot read would leave its request waiting forever: bound every test.
const limit = { timeout: 20000 };

let home;
let instance;
let client;

before(async () => {
    home = fs.mkdtempSync(path.join(os.tmpdir(), 'glanzwerk-mcp-'));
    instance = await startFakeInstance('a1b2c3d4', 'Mix');
    announce(home, 'a1b2c3d4', instance.port, 'Mix');
    client = await connectClient(home);
});

after(async () => {
    await client?.close();
    instance?.server.close();
    fs.rmSync(home, { recursive: true, force: true });
});

test('initialisation names the server, its version and its instructions', limit, () => {
    assert.deepEqual(client.getServerVersion(), { name: 'glanzwerk', title: 'Glanzwerk KI-Bruecke', version: '1.0.1' });
    assert.deepEqual(client.getServerCapabilities(), { tools: { listChanged: false } });
    assert.match(client.getInstructions(), /^Glanzwerk ist eine Mastering-Suite \(Brannvik Audio\)/);
});

test('the eleven tools are listed in order with object schemas and honest annotations', limit, async () => {
    const { tools } = await client.listTools();
    assert.deepEqual(tools.map((t) => t.name), toolNames);

    for (const tool of tools) {
        assert.equal(tool.inputSchema.type, 'object');
        assert.ok(tool.description.length > 20, tool.name);
        assert.deepEqual(tool.annotations, { readOnlyHint: readOnlyTools.has(tool.name), openWorldHint: false });
        assert.equal('instanz' in tool.inputSchema.properties, tool.name !== 'instanzen');
    }

    const change = tools.find((t) => t.name === 'einstellungen_aendern');
    assert.deepEqual(Object.keys(change.inputSchema.properties), ['instanz', 'aenderungen', 'reihenfolge', 'begruendung']);
    assert.deepEqual(change.inputSchema.required, ['begruendung']);
});

test('ping, empty resource and prompt lists, and an unknown method', limit, async () => {
    assert.deepEqual(await client.ping(), {});
    assert.deepEqual((await client.listResources()).resources, []);
    assert.deepEqual((await client.listPrompts()).prompts, []);
    await assert.rejects(client.request({ method: 'gibtsnicht' }, EmptyResultSchema),
                         (error) => error.code === -32601 && /Method not found: gibtsnicht/.test(error.message));
});

test('a read tool call reaches the instance and returns its measurements', limit, async () => {
    const result = await client.callTool({ name: 'analyse', arguments: {} });
    assert.notEqual(result.isError, true);
    const measurements = JSON.parse(textOf(result));
    assert.equal(measurements.lautheit.integriert, -14.2);
    assert.equal(measurements.lautheit.true_peak, null);
    assert.equal(measurements.hinweis, 'Klingel \u0007 Ende');

    const request = instance.requests.at(-1);
    assert.deepEqual(request, { token, methode: 'analyse', parameter: {}, client: 'Knotentest' });
});

test('arguments are forwarded without the choice of instance', limit, async () => {
    const result = await client.callTool({ name: 'einstellungen_lesen', arguments: { instanz: 'mix', modul: 'eq', alle: true } });
    assert.notEqual(result.isError, true);
    assert.deepEqual(JSON.parse(textOf(result)), { methode: 'einstellungen', parameter: { modul: 'eq', alle: true } });
});

test('failures come back as tool results with isError, never as protocol errors', limit, async () => {
    const refused = await client.callTool({ name: 'einstellungen_aendern',
                                            arguments: { begruendung: 'Test', aenderungen: [{ id: 'eq_b9_gain', wert: 1 }] } });
    assert.equal(refused.isError, true);
    assert.equal(textOf(refused), 'Glanzwerk (Spur »Mix«, Instanz a1b2c3d4): Unbekannter Parameter: eq_b9_gain');

    const silent = await client.callTool({ name: 'referenz_laden', arguments: { pfad: '/tmp/song.wav' } });
    assert.equal(silent.isError, true);
    assert.equal(textOf(silent), 'Glanzwerk (Spur »Mix«, Instanz a1b2c3d4): Instanz hat die Verbindung ohne Antwort geschlossen');

    // The echoed name holds a bell character, which the reply line must carry as strict JSON.
    const unknownTool = await client.callTool({ name: 'zau\u0007bern', arguments: {} });
    assert.equal(unknownTool.isError, true);
    assert.equal(textOf(unknownTool), 'Unbekanntes Werkzeug: zau\u0007bern');

    const noMatch = await client.callTool({ name: 'analyse', arguments: { instanz: 'Drums' } });
    assert.equal(noMatch.isError, true);
    assert.equal(textOf(noMatch), "Keine Instanz passt zu 'Drums'. Vorhanden: Spur »Mix«, Instanz a1b2c3d4");
});

test('the instances tool lists the info of every live instance', limit, async () => {
    const result = await client.callTool({ name: 'instanzen', arguments: {} });
    assert.notEqual(result.isError, true);
    assert.deepEqual(JSON.parse(textOf(result)), [{ plugin: 'Glanzwerk', version: '1.0.1', instanz: 'a1b2c3d4', spur: 'Mix' }]);
    assert.match(textOf(result), /\n/);
});

test('without a running instance every tool call says how to switch the bridge on', limit, async () => {
    const emptyHome = fs.mkdtempSync(path.join(os.tmpdir(), 'glanzwerk-mcp-leer-'));
    // An announcement whose instance is gone: found dead and removed at the first call.
    const gone = await startFakeInstance('deadbeef', 'Alt');
    const staleFile = announce(emptyHome, 'deadbeef', gone.port, 'Alt');
    await new Promise((resolve) => gone.server.close(resolve));

    const lonely = await connectClient(emptyHome, 'Leer');
    try {
        const result = await lonely.callTool({ name: 'analyse', arguments: {} });
        assert.equal(result.isError, true);
        assert.equal(textOf(result), noInstance);
        assert.equal(fs.existsSync(staleFile), false);

        const list = await lonely.callTool({ name: 'instanzen', arguments: {} });
        assert.notEqual(list.isError, true);
        assert.equal(textOf(list), noInstance);
    } finally {
        await lonely.close();
        fs.rmSync(emptyHome, { recursive: true, force: true });
    }
});
