// The hosted generate function (its real entry point under Deno, as a child process) charging
// through the migrations' SQL functions on PostgreSQL: free calls belong to paid work, only the
// program's request reaches the model, a call is paid only for an answer with text, and neither
// a body cut short nor a call stopped by its caller costs anything. Started by
// hosted_charging_test.sh, which sets up the cluster. A stand-in plays Supabase's gateway: the
// authentication service (a token per user) and the REST endpoint's /rpc, which runs the SQL
// functions with psql as the service role; another stands in for the model.
import assert from "node:assert/strict";

import { startFunction } from "../../hosted/supabase/functions/generate/test/function_process.ts";

const pgHost = Deno.env.get("QUELVO_TEST_PGHOST")!;
const psqlPath = Deno.env.get("QUELVO_TEST_PSQL")!;
const serviceKey = "service-role-key-2b8e";
const freeCallsUsedUp = {
  error: {
    code: 429,
    status: "FREE_CALLS_USED_UP",
    message: "The free repairs that come with your paid changes are used up; an update costs one credit",
  },
};
const programBody = '{"contents":[{"parts":[{"text":"Make an app"}]}],"generationConfig":{"temperature":1.0}}';
const answerWithText = '{"candidates":[{"content":{"parts":[{"text":"done"}]}}]}';

// Runs one statement as the database's owner, or as the API role given; its value as text.
async function sql(query: string, role = "postgres"): Promise<string> {
  const output = await new Deno.Command(psqlPath, {
    args: ["-X", "-q", "-t", "-A", "-h", pgHost, "-U", "postgres", "-d", "postgres", "-v", "ON_ERROR_STOP=1",
      "-c", `set role ${role}`, "-c", query],
    env: { PGOPTIONS: "-c client_min_messages=warning" },
    stdout: "piped",
    stderr: "piped",
  }).output();
  if (!output.success) throw new Error(new TextDecoder().decode(output.stderr));
  return new TextDecoder().decode(output.stdout).trim();
}

function literal(value: unknown): string {
  if (typeof value === "number") return String(Math.trunc(value));
  return `'${String(value ?? "").replaceAll("'", "''")}'`;
}

let users = 0;
// A user with `credits`; its id, which is also its token at the stand-in.
async function newUser(credits: number): Promise<string> {
  const id = `00000000-0000-4000-8000-${String(++users).padStart(12, "0")}`;
  await sql(`insert into auth.users (id, email) values ('${id}', 'user${users}@example.com')`);
  await sql(`insert into public.profiles (id, full_name, plan, credits) values ('${id}', 'U', 'Free', ${credits})`);
  return id;
}
const credits = async (user: string) => Number(await sql(`select credits from public.profiles where id = '${user}'`));
const calls = async (user: string) => Number(await sql(`select count(*) from public.generate_calls where user_id = '${user}'`));

type Model = { status: number; body: string } | "hang";
type Stand = {
  url: string;
  server: Deno.HttpServer;
  queue: Model[];
  asked: number;
  aborted: number;
};

function startStandIn(): Stand {
  const stand = { queue: [], asked: 0, aborted: 0 } as unknown as Stand;
  stand.server = Deno.serve({ port: 0, hostname: "127.0.0.1", onListen() {} }, async (request) => {
    const path = new URL(request.url).pathname;
    if (path === "/auth/v1/user") {
      const token = (request.headers.get("authorization") ?? "").replace(/^Bearer /, "");
      const known = /^[0-9a-f-]{36}$/.test(token) && (await sql(`select count(*) from auth.users where id = '${token}'`)) === "1";
      return Response.json(known ? { id: token } : { msg: "bad jwt" }, { status: known ? 200 : 401 });
    }
    if (path.startsWith("/rest/v1/rpc/")) {
      if (request.headers.get("authorization") !== `Bearer ${serviceKey}`) return Response.json({}, { status: 401 });
      const name = path.slice("/rest/v1/rpc/".length);
      const args = await request.json();
      const named = Object.entries(args).map(([key, value]) => `${key} => ${literal(value)}`).join(", ");
      const result = await sql(`select public.${name}(${named})`, "service_role");
      return name === "refund_credit" ? new Response(null, { status: 204 }) : Response.json(result);
    }
    stand.asked += 1;
    const next = stand.queue.shift() ?? { status: 200, body: answerWithText };
    if (next === "hang") {
      // Answers only when the function gives up the request.
      await new Promise((resolve) => request.signal.addEventListener("abort", resolve));
      stand.aborted += 1;
      return new Response(null, { status: 499 });
    }
    return new Response(next.body, { status: next.status, headers: { "content-type": "application/json" } });
  });
  stand.url = `http://127.0.0.1:${(stand.server.addr as Deno.NetAddr).port}`;
  return stand;
}

async function withFunction(test: (stand: Stand, url: string) => Promise<void>) {
  const stand = startStandIn();
  const fn = await startFunction(stand.url, serviceKey, { QUELVO_MAX_PROMPT_BYTES: "4096" });
  try {
    await test(stand, fn.url);
  } finally {
    await fn.stop();
    await stand.server.shutdown();
  }
}

function call(url: string, user: string, operation: string, body = programBody, signal?: AbortSignal) {
  return fetch(url, {
    method: "POST",
    headers: { "content-type": "application/json", authorization: `Bearer ${user}`, "x-quelvo-operation": operation },
    body,
    signal,
  });
}

async function waitFor(what: string, condition: () => boolean | Promise<boolean>) {
  const deadline = Date.now() + 5000;
  while (!(await condition())) {
    if (Date.now() > deadline) throw new Error(`${what}: not within 5 s`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

Deno.test("free calls come with paid ones: none without, ten per paid call of the last 30 days", async () => {
  await withFunction(async (stand, url) => {
    const neverPaid = await newUser(20);
    for (const operation of ["solve", "add-backend"]) {
      const refused = await call(url, neverPaid, operation);
      assert.equal(refused.status, 429, operation);
      assert.deepEqual(await refused.json(), freeCallsUsedUp);
    }
    assert.equal(stand.asked, 0);
    assert.equal(await credits(neverPaid), 20);

    const payer = await newUser(5);
    const paid = await call(url, payer, "generate");
    assert.equal(paid.status, 200);
    await paid.body?.cancel();
    for (let i = 1; i <= 10; ++i) {
      const free = await call(url, payer, i % 2 ? "solve" : "add-backend");
      assert.equal(free.status, 200, `free call ${i}`);
      await free.body?.cancel();
    }
    const eleventh = await call(url, payer, "solve");
    assert.equal(eleventh.status, 429);
    assert.deepEqual(await eleventh.json(), freeCallsUsedUp);
    assert.equal(await credits(payer), 4);
    assert.equal(stand.asked, 11);

    // A paid call 29 days ago still counts; one 31 days ago does not.
    const earlier = await newUser(0);
    await sql(`insert into public.generate_calls (user_id, called_at, free) values ('${earlier}', now() - interval '31 days', false)`);
    assert.equal((await call(url, earlier, "solve")).status, 429);
    await sql(`insert into public.generate_calls (user_id, called_at, free) values ('${earlier}', now() - interval '29 days', false)`);
    const counted = await call(url, earlier, "solve");
    assert.equal(counted.status, 200);
    await counted.body?.cancel();
  });
});

Deno.test("paid only for an answer with text: every failure of the model gives the call back", async () => {
  await withFunction(async (stand, url) => {
    const error = (status: number) => ({ status, body: JSON.stringify({ error: { code: status, message: "no" } }) });
    const cases: [string, Model, number, number][] = [
      // [what, the model's answer, status, credits taken]
      ["an answer with text", { status: 200, body: answerWithText }, 200, 1],
      ["an answer without text", { status: 200, body: '{"candidates":[{"finishReason":"SAFETY"}]}' }, 200, 0],
      ["the request refused", error(400), 400, 0],
      ["a bad key", error(401), 401, 0],
      ["a key without access", error(403), 403, 0],
      ["no such model", error(404), 404, 0],
      ["the operator's quota", error(429), 429, 0],
      ["the model failed", error(500), 500, 0],
    ];
    for (const [what, model, status, taken] of cases) {
      const user = await newUser(3);
      stand.queue.push(model);
      const answer = await call(url, user, "update");
      assert.equal(answer.status, status, what);
      assert.equal(await answer.text(), model === "hang" ? "" : model.body, what);
      assert.equal(await credits(user), 3 - taken, what);
      // A call given back is no paid call that free ones could come with.
      assert.equal(await calls(user), taken, what);
    }
  });
});

Deno.test("other requests are refused before any charge, and nothing reaches the model", async () => {
  await withFunction(async (stand, url) => {
    const user = await newUser(3);
    const cases: [string, string, number][] = [
      ["extra settings", '{"contents":[{"parts":[{"text":"x"}]}],"generationConfig":{"temperature":1,"candidateCount":8}}', 400],
      ["tools", '{"contents":[{"parts":[{"text":"x"}]}],"tools":[{"google_search":{}}]}', 400],
      ["two parts", '{"contents":[{"parts":[{"text":"x"},{"text":"y"}]}]}', 400],
      ["no text", '{"contents":[{"parts":[{"fileData":{}}]}]}', 400],
      ["too big", `{"contents":[{"parts":[{"text":"${"x".repeat(5000)}"}]}]}`, 413],
    ];
    for (const [what, body, status] of cases) {
      const answer = await call(url, user, "generate", body);
      assert.equal(answer.status, status, what);
      assert.equal((await answer.json()).error.code, status, what);
    }
    assert.equal(stand.asked, 0);
    assert.equal(await credits(user), 3);
    assert.equal(await calls(user), 0);
  });
});

Deno.test("a body cut short and a call stopped mid-way cost nothing", async () => {
  await withFunction(async (stand, url) => {
    const user = await newUser(3);
    // Half the body, then the connection closes.
    const port = Number(new URL(url).port);
    const connection = await Deno.connect({ hostname: "127.0.0.1", port });
    const half = programBody.slice(0, 30);
    await connection.write(new TextEncoder().encode(
      `POST / HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nAuthorization: Bearer ${user}\r\n` +
        `x-quelvo-operation: generate\r\nContent-Length: ${programBody.length}\r\n\r\n${half}`,
    ));
    connection.close();

    // Stopped while the model works: the model request ends and the credit comes back.
    stand.queue.push("hang");
    const stop = new AbortController();
    const stopped = call(url, user, "generate", programBody, stop.signal).catch((error) => error);
    await waitFor("the model asked", () => stand.asked === 1);
    assert.equal(await credits(user), 2);
    stop.abort();
    assert.equal((await stopped).name, "AbortError");
    await waitFor("the model request ended", () => stand.aborted === 1);
    await waitFor("the credit given back", async () => (await credits(user)) === 3);
    assert.equal(await calls(user), 0);
    assert.equal(stand.asked, 1);
  });
});
