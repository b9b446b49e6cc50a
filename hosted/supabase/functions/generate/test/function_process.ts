// The function's real entry point (../index.ts) as a child process under Deno, on a free loopback
// port, with one stand-in at `standUrl` for the project (auth, REST) and the model, and the
// further settings given: its address, and a way to end it.
export type FunctionProcess = { url: string; stop: () => Promise<void> };

export async function startFunction(
  standUrl: string,
  serviceKey: string,
  settings: Record<string, string> = {},
): Promise<FunctionProcess> {
  const child = new Deno.Command(Deno.execPath(), {
    args: ["run", "--allow-net", "--allow-env", "--no-prompt", new URL("./serve_on_free_port.ts", import.meta.url).pathname],
    env: {
      SUPABASE_URL: standUrl,
      SUPABASE_ANON_KEY: "anon",
      SUPABASE_SERVICE_ROLE_KEY: serviceKey,
      GEMINI_API_KEY: "model-key",
      QUELVO_GEMINI_BASE_URL: standUrl,
      ...settings,
    },
    stdout: "piped",
    stderr: "inherit",
  }).spawn();
  const reader = child.stdout.pipeThrough(new TextDecoderStream()).getReader();
  let printed = "";
  while (!printed.includes("\n")) {
    const { value, done } = await reader.read();
    if (done) throw new Error(`the entry point ended before listening: ${printed}`);
    printed += value;
  }
  return {
    url: `http://127.0.0.1:${printed.trim()}`,
    stop: async () => {
      child.kill("SIGTERM");
      await reader.cancel();
      await child.status;
    },
  };
}
