// Runs the function's real entry point (../index.ts) as `supabase functions serve` would, but on
// a free port, which it prints as the first line: the platform picks the port, index.ts does not.
const serve = Deno.serve;
// deno-lint-ignore no-explicit-any
(Deno as any).serve = (handler: (request: Request) => Response | Promise<Response>) =>
  serve({ port: 0, hostname: "127.0.0.1", onListen: ({ port }) => console.log(port) }, handler);
await import("../index.ts");
