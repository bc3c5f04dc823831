// Starts the live plug-in instance (a real processor with its AI bridge on) in a HOME of its own
// and an MCP client on the bridge program in the same HOME. Shared by the end-to-end test and the
// latency measurement.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

export async function startLiveInstance(program) {
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'glanzwerk-live-'));
    const child = spawn(program, [], {
        env: { PATH: process.env.PATH, HOME: home, GLANZWERK_KI_BRUECKE: '1' },
        stdio: ['pipe', 'pipe', 'inherit'],
    });

    // One answer line per command, in order.
    const lines = readline.createInterface({ input: child.stdout });
    const waiting = [];
    const early = [];
    lines.on('line', (line) => (waiting.length > 0 ? waiting.shift()(line) : early.push(line)));
    const nextLine = () => new Promise((resolve) => (early.length > 0 ? resolve(early.shift()) : waiting.push(resolve)));

    const ready = await nextLine();
    const match = /^bereit ([0-9a-f]{8})$/.exec(ready);
    if (!match) throw new Error(`live instance did not start: ${ready}`);

    const command = async (text) => {
        child.stdin.write(text + '\n');
        return nextLine();
    };

    const stop = async () => {
        child.stdin.end();
        await new Promise((resolve) => (child.exitCode !== null ? resolve() : child.on('exit', resolve)));
        fs.rmSync(home, { recursive: true, force: true });
    };

    return { home, id: match[1], command, stop };
}

export async function connectClient(bridgeProgram, home, name = 'Livetest') {
    const transport = new StdioClientTransport({ command: bridgeProgram, args: [], env: { PATH: process.env.PATH, HOME: home }, stderr: 'pipe' });
    const client = new Client({ name, version: '0.0.1' });
    await client.connect(transport);
    return client;
}
