// Many MCP clients at once against one live instance, each through a bridge program of its own,
// as several AI sessions working on one song would: every client calls "vorschlag_status" again
// and again for a while; afterwards the calls that failed are counted with their messages.
//   node load.mjs <glanzwerk-bridge> <glanzwerk_live_instance> [clients] [seconds]
// Run it in the client test's work folder (build/tests/bridge/program/mcp-client-live), which holds the SDK.
import { connectClient, startLiveInstance } from './live-support.mjs';

const [bridgeProgram, instanceProgram, clientsText, secondsText] = process.argv.slice(2);
const clientCount = Number(clientsText ?? 200);
const seconds = Number(secondsText ?? 60);
const instance = await startLiveInstance(instanceProgram);
const clients = [];

try {
    for (let i = 0; i < clientCount; ++i) clients.push(await connectClient(bridgeProgram, instance.home, `Last ${i}`));

    const end = Date.now() + seconds * 1000;
    const failures = new Map();
    const times = [];
    let calls = 0;

    await Promise.all(clients.map(async (client) => {
        while (Date.now() < end) {
            const start = process.hrtime.bigint();
            let failure = null;

            try {
                const result = await client.callTool({ name: 'vorschlag_status', arguments: {} }, undefined, { timeout: 60000 });
                if (result.isError) failure = result.content[0].text;
            } catch (error) {
                failure = String(error);
            }

            times.push(Number(process.hrtime.bigint() - start) / 1e6);
            ++calls;
            if (failure !== null) failures.set(failure, (failures.get(failure) ?? 0) + 1);
        }
    }));

    times.sort((a, b) => a - b);
    const at = (q) => times[Math.min(times.length - 1, Math.ceil(q * times.length) - 1)];
    const failed = [...failures.values()].reduce((sum, n) => sum + n, 0);
    console.log(`clients ${clientCount}, seconds ${seconds}`);
    console.log(`calls ${calls}, failed ${failed}`);
    console.log(`p50_ms ${at(0.5).toFixed(1)}, p99_ms ${at(0.99).toFixed(1)}`);
    for (const [message, count] of failures) console.log(`  ${count} × ${message}`);
} finally {
    await Promise.all(clients.map((client) => client.close()));
    await instance.stop();
}
