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
import { ReadBuffer, serializeMessage } from '@modelcontextprotocol/sdk/shared/stdio.js';

// The lines of a child's output, one per call of the returned function, in order.
export function lineReader(stream) {
    const lines = readline.createInterface({ input: stream });
    const waiting = [];
    const early = [];
    lines.on('line', (line) => (waiting.length > 0 ? waiting.shift()(line) : early.push(line)));
    return () => new Promise((resolve) => (early.length > 0 ? resolve(early.shift()) : waiting.push(resolve)));
}

export async function startLiveInstance(program) {
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'glanzwerk-live-'));
    const child = spawn(program, [], {
        env: { PATH: process.env.PATH, HOME: home, GLANZWERK_KI_BRUECKE: '1' },
        stdio: ['pipe', 'pipe', 'inherit'],
    });

    // One answer line per command, in order.
    const nextLine = lineReader(child.stdout);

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

// A transport for the SDK client that writes each message as the SDK would, after `rewrite` has
// had a look at its line: the tests use it for number texts that JavaScript cannot write (1e400).
export class RewritingStdioTransport {
    constructor(program, home, rewrite) {
        this.program = program;
        this.home = home;
        this.rewrite = rewrite;
    }

    async start() {
        this.child = spawn(this.program, [], { env: { PATH: process.env.PATH, HOME: this.home }, stdio: ['pipe', 'pipe', 'ignore'] });
        const buffer = new ReadBuffer();
        this.child.stdout.on('data', (chunk) => {
            buffer.append(chunk);
            for (let message = buffer.readMessage(); message !== null; message = buffer.readMessage()) this.onmessage?.(message);
        });
        this.child.on('close', () => this.onclose?.());
        this.child.on('error', (error) => this.onerror?.(error));
    }

    async send(message) {
        this.child.stdin.write(this.rewrite(serializeMessage(message)));
    }

    async close() {
        this.child.stdin.end();
        await new Promise((resolve) => (this.child.exitCode !== null ? resolve() : this.child.on('close', resolve)));
    }
}

// A short stereo 16-bit WAV file of a sine, for the reference player.
export function writeSineWav(file, seconds = 2, frequency = 997, amplitude = 0.5, sampleRate = 48000) {
    const frames = Math.round(seconds * sampleRate);
    const data = Buffer.alloc(frames * 4);
    for (let i = 0; i < frames; i++) {
        const sample = Math.round(32767 * amplitude * Math.sin((2 * Math.PI * frequency * i) / sampleRate));
        data.writeInt16LE(sample, i * 4);
        data.writeInt16LE(sample, i * 4 + 2);
    }
    const header = Buffer.alloc(44);
    header.write('RIFF', 0);
    header.writeUInt32LE(36 + data.length, 4);
    header.write('WAVEfmt ', 8);
    header.writeUInt32LE(16, 16);
    header.writeUInt16LE(1, 20);
    header.writeUInt16LE(2, 22);
    header.writeUInt32LE(sampleRate, 24);
    header.writeUInt32LE(sampleRate * 4, 28);
    header.writeUInt16LE(4, 32);
    header.writeUInt16LE(16, 34);
    header.write('data', 36);
    header.writeUInt32LE(data.length, 40);
    fs.writeFileSync(file, Buffer.concat([header, data]));
}
