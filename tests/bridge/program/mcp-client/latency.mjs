// Latency of the "analyse" tool through the bridge program against a live instance, as an MCP
// client sees it: 1,000 calls in a row, then the median and the 99th percentile.
//   node latency.mjs <glanzwerk-bridge> <glanzwerk_live_instance> [count]
// Run it in the client test's work folder (build/tests/bridge/program/mcp-client-live), which holds the SDK.
import { connectClient, startLiveInstance } from './live-support.mjs';

const [bridgeProgram, instanceProgram, countText] = process.argv.slice(2);
const count = Number(countText ?? 1000);
const instance = await startLiveInstance(instanceProgram);
const client = await connectClient(bridgeProgram, instance.home, 'Latenz');

try {
    await client.callTool({ name: 'analyse', arguments: {} }); // warm-up
    const times = [];

    for (let i = 0; i < count; ++i) {
        const start = process.hrtime.bigint();
        const result = await client.callTool({ name: 'analyse', arguments: {} });
        times.push(Number(process.hrtime.bigint() - start) / 1e6);
        if (result.isError) throw new Error(result.content[0].text);
    }

    times.sort((a, b) => a - b);
    const at = (q) => times[Math.min(times.length - 1, Math.ceil(q * times.length) - 1)];
    console.log(`analyse_calls ${count}`);
    console.log(`analyse_p50_ms ${at(0.5).toFixed(2)}`);
    console.log(`analyse_p99_ms ${at(0.99).toFixed(2)}`);
    console.log(`analyse_max_ms ${times.at(-1).toFixed(2)}`);
} finally {
    await client.close();
    await instance.stop();
}
