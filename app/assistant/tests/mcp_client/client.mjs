// Drives a bridge process through the official MCP client SDK, as an
// assistant does, and prints what it saw as one JSON object.
// Usage: node client.mjs SDK_FOLDER COMMAND [TOOL [ARGUMENTS_JSON]]
import { pathToFileURL } from "node:url";

const [sdk, command, tool, args] = process.argv.slice(2);
const { Client } = await import(pathToFileURL(`${sdk}/dist/esm/client/index.js`));
const { StdioClientTransport } = await import(
  pathToFileURL(`${sdk}/dist/esm/client/stdio.js`)
);

const transport = new StdioClientTransport({
  command,
  args: ["--mcp"],
  env: process.env,
  stderr: "inherit",
});
const client = new Client({ name: "sdk-test", title: "SDK Test", version: "1.0.0" });
await client.connect(transport);
const seen = {
  server: client.getServerVersion(),
  capabilities: client.getServerCapabilities(),
  instructions: client.getInstructions(),
  tools: (await client.listTools({ cursor: "ignored" })).tools,
};
if (tool) {
  seen.call = await client.callTool({ name: tool, arguments: args ? JSON.parse(args) : undefined });
}
await client.close();
process.stdout.write(JSON.stringify(seen));
