// The generate function's handler under Node (and Deno) against a loopback fake of the model,
// of the project's authentication service and of the database's charging functions, recording
// every request it gets.
import { test } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";

import { handleGenerate, notEnabledMessage } from "../handler.mjs";

const userToken = "user-access-token-3b9e";
const serviceKey = "service-role-key-51aa07";
const geminiKey = "gemini-secret-key-8c2f";
const openAiKey = "sk-openai-secret-key-d41e";
// Odd spacing, escapes and non-ASCII text: forwarded byte for byte, not re-serialised.
const prompt = 'Make an app "Grüße" {x}\nline two \\n';
const programBody = Buffer.from(
  `{"contents":[{"parts":[{"text":${JSON.stringify(prompt)}}]}],  "generationConfig":{"temperature":1.0}}`,
);

// A loopback server: /auth/v1/user knows one user; /rest/v1/rpc/* keeps that user's credits
// (or answers `verdict` when set); every other path answers from the queue.
async function startFake() {
  const fake = { requests: [], queue: [], rpcs: [], credits: 10, verdict: null };
  const server = http.createServer((request, response) => {
    const chunks = [];
    request.on("data", (chunk) => chunks.push(chunk));
    request.on("end", () => {
      const recorded = {
        method: request.method,
        url: request.url,
        headers: request.headers,
        body: Buffer.concat(chunks),
      };
      if (request.url === "/auth/v1/user") {
        const known = request.headers.authorization === `Bearer ${userToken}`;
        response.writeHead(known ? 200 : 401, { "content-type": "application/json" });
        response.end(JSON.stringify(known ? { id: "user-1", role: "authenticated" } : { msg: "bad jwt" }));
        return;
      }
      if (request.url.startsWith("/rest/v1/rpc/")) {
        const name = request.url.slice("/rest/v1/rpc/".length);
        const args = JSON.parse(recorded.body.toString());
        fake.rpcs.push({ name, args, headers: request.headers });
        let result = null;
        if (request.headers.authorization !== `Bearer ${serviceKey}`) {
          response.writeHead(401, { "content-type": "application/json" });
          response.end("{}");
          return;
        }
        if (name === "charge_credit") {
          const free = ["solve", "add-backend"].includes(args.p_operation);
          result = fake.verdict ?? (free ? "free" : fake.credits > 0 ? "charged" : "insufficient_credits");
          if (result === "charged") fake.credits -= 1;
        } else if (name === "refund_credit") {
          if (!["solve", "add-backend"].includes(args.p_operation)) fake.credits += 1;
        }
        response.writeHead(200, { "content-type": "application/json" });
        response.end(result === null ? "" : JSON.stringify(result));
        return;
      }
      fake.requests.push(recorded);
      const next = fake.queue.shift() ?? { status: 404, body: "{}" };
      response.writeHead(next.status, { "content-type": next.contentType ?? "application/json" });
      response.end(next.body);
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  fake.url = `http://127.0.0.1:${server.address().port}`;
  // Node 18 keeps the client's idle keep-alive connections open on close() otherwise.
  fake.close = () =>
    new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections?.();
    });
  return fake;
}

// Runs the handler with everything written to the console captured.
async function call(env, { key, token = userToken, operation, body = programBody, method = "POST" } = {}) {
  const headers = { "content-type": "application/json; charset=utf-8" };
  if (token) headers.authorization = `Bearer ${token}`;
  if (operation) headers["x-quelvo-operation"] = operation;
  const query = key === undefined ? "" : `?key=${encodeURIComponent(key)}`;
  const request = new Request(`http://functions.local/generate${query}`, {
    method,
    headers,
    body: method === "POST" ? body : undefined,
  });
  const console_ = {};
  let logged = "";
  for (const name of ["log", "info", "warn", "error", "debug"]) {
    console_[name] = console[name];
    console[name] = (...args) => {
      logged += args.map(String).join(" ") + "\n";
    };
  }
  try {
    const response = await handleGenerate(request, (name) => env[name], fetch);
    const text = await response.text();
    return { status: response.status, type: response.headers.get("content-type"), text, logged };
  } finally {
    Object.assign(console, console_);
  }
}

function geminiEnv(fake, extra = {}) {
  return {
    SUPABASE_URL: fake.url,
    SUPABASE_ANON_KEY: "anon",
    SUPABASE_SERVICE_ROLE_KEY: serviceKey,
    GEMINI_API_KEY: geminiKey,
    QUELVO_GEMINI_BASE_URL: `${fake.url}/proxy/`,
    QUELVO_GEMINI_MODEL: "test-model",
    ...extra,
  };
}

function openAiEnv(fake, extra = {}) {
  return {
    SUPABASE_URL: fake.url,
    SUPABASE_SERVICE_ROLE_KEY: serviceKey,
    QUELVO_MODEL_PROVIDER: "openai",
    QUELVO_OPENAI_BASE_URL: `${fake.url}/v1`,
    QUELVO_OPENAI_API_KEY: openAiKey,
    QUELVO_OPENAI_MODEL: "gpt-test",
    ...extra,
  };
}

function assertSecretsKept(result, secrets) {
  for (const secret of secrets) {
    assert.ok(!result.text.includes(secret), `answer holds ${secret.slice(0, 8)}`);
    assert.ok(!result.logged.includes(secret), `console holds ${secret.slice(0, 8)}`);
  }
  assert.ok(!result.logged.includes("Grüße"), "the prompt reached the console");
}

test("gemini: the body goes on unchanged with the key in the header, the answer comes back as it was", async () => {
  const fake = await startFake();
  try {
    const answer = '{"candidates":[{"content":{"parts":[{"text":"done"}]}}], "usageMetadata":{}}';
    fake.queue.push({ status: 200, body: answer, contentType: "application/json; charset=UTF-8" });
    fake.queue.push({ status: 429, body: '{"error":{"code":429,"message":"Resource exhausted"}}' });

    const first = await call(geminiEnv(fake));
    assert.equal(first.status, 200);
    assert.equal(first.text, answer);
    assert.equal(first.type, "application/json; charset=UTF-8");
    const byUser = await call(geminiEnv(fake), { token: userToken });
    assert.equal(byUser.status, 429);
    assert.equal(byUser.text, '{"error":{"code":429,"message":"Resource exhausted"}}');

    assert.equal(fake.requests.length, 2);
    for (const sent of fake.requests) {
      assert.equal(sent.method, "POST");
      assert.equal(sent.url, "/proxy/v1beta/models/test-model:generateContent");
      assert.deepEqual(sent.body, programBody);
      assert.equal(sent.headers["x-goog-api-key"], geminiKey);
      assert.equal(sent.headers["content-type"], "application/json; charset=utf-8");
      assert.equal(sent.headers.authorization, undefined);
      // The key in that one header and nowhere else the model could log it.
      const elsewhere = Object.entries(sent.headers).filter(([name]) => name !== "x-goog-api-key");
      assert.ok(!JSON.stringify(elsewhere).includes(geminiKey));
      assert.ok(!sent.url.includes(geminiKey) && !sent.body.includes(geminiKey));
    }
    for (const result of [first, byUser]) assertSecretsKept(result, [geminiKey, serviceKey, userToken]);
  } finally {
    await fake.close();
  }
});

test("only a signed-in user's token gets through: no key, no model call, no charge", async () => {
  const fake = await startFake();
  try {
    const refused = [
      ["nothing", { token: "" }],
      ["the key of earlier versions", { token: "", key: "function-key-51aa07" }],
      ["a token the auth service does not know", { token: "forged" }],
    ];
    for (const [what, credentials] of refused) {
      const result = await call(geminiEnv(fake), credentials);
      assert.equal(result.status, 401, what);
      assert.deepEqual(JSON.parse(result.text), { code: 401, message: "Sign in to use this function" });
    }
    assert.equal(fake.requests.length, 0);
    assert.equal(fake.rpcs.length, 0);
    assert.equal(fake.credits, 10);
    // The operator's service key, which could set any balance anyway, passes uncharged.
    fake.queue.push({ status: 200, body: "{}" });
    assert.equal((await call(geminiEnv(fake), { token: serviceKey })).status, 200);
    assert.equal(fake.rpcs.length, 0);
  } finally {
    await fake.close();
  }
});

test("one credit per answer with text, charged before the model and given back when it fails", async () => {
  const fake = await startFake();
  const answer = '{"candidates":[{"content":{"parts":[{"text":"done"}]}}]}';
  const error = (status) => ({ status, body: JSON.stringify({ error: { code: status, message: "no" } }) });
  try {
    const cases = [
      // [what, operation, model answer (none: not asked), status, credits before, credits after]
      ["generate", "generate", { status: 200, body: answer }, 200, 3, 2],
      ["update", "update", { status: 200, body: answer }, 200, 3, 2],
      ["no operation named", undefined, { status: 200, body: answer }, 200, 3, 2],
      ["an answer without text", "generate", { status: 200, body: '{"candidates":[]}' }, 200, 3, 3],
      ["an empty text", "generate", { status: 200, body: '{"candidates":[{"content":{"parts":[{"text":""}]}}]}' }, 200, 3, 3],
      ["an answer that is no JSON", "generate", { status: 200, body: "<html>", contentType: "text/html" }, 200, 3, 3],
      ["the model refused the request", "generate", error(400), 400, 3, 3],
      ["a bad key", "update", error(401), 401, 3, 3],
      ["the key may not use the model", "update", error(403), 403, 3, 3],
      ["no such model", "generate", error(404), 404, 3, 3],
      ["the operator's quota", "generate", error(429), 429, 3, 3],
      ["the model failed", "generate", error(500), 500, 3, 3],
      ["the model is overloaded", "update", error(503), 503, 1, 1],
      ["no credit", "generate", null, 402, 0, 0],
      ["solve is free", "solve", { status: 200, body: answer }, 200, 0, 0],
      ["add backend is free", "add-backend", { status: 200, body: answer }, 200, 0, 0],
      ["a free call the model failed costs nothing either", "solve", error(500), 500, 2, 2],
    ];
    for (const [what, operation, model, status, before, after] of cases) {
      fake.credits = before;
      fake.requests.length = 0;
      fake.rpcs.length = 0;
      if (model) fake.queue.push(model);
      const result = await call(
        geminiEnv(fake, {
          QUELVO_RATE_LIMIT_PER_MINUTE: "7",
          QUELVO_FREE_CALLS_PER_DAY: "3",
          QUELVO_FREE_CALLS_PER_PAID_CALL: "4",
          QUELVO_FREE_CALL_DAYS: "9",
        }),
        { operation },
      );
      assert.equal(result.status, status, what);
      assert.equal(fake.credits, after, what);
      assert.equal(fake.requests.length, model ? 1 : 0, what);
      const charge = fake.rpcs[0];
      assert.equal(charge.name, "charge_credit", what);
      assert.deepEqual(charge.args, {
        p_user_id: "user-1",
        p_operation: operation ?? "",
        p_calls_per_minute: 7,
        p_free_calls_per_day: 3,
        p_free_calls_per_paid_call: 4,
        p_free_call_days: 9,
      }, what);
      assert.equal(charge.headers.apikey, serviceKey, what);
      // A call without an answer to pay for is given back whole, a free one too.
      const given = fake.rpcs.filter((rpc) => rpc.name === "refund_credit");
      const answered = model?.status === 200 && model.body === answer;
      assert.equal(given.length, model && !answered ? 1 : 0, what);
      if (given.length) assert.deepEqual(given[0].args, { p_user_id: "user-1", p_operation: operation ?? "" }, what);
      if (status === 402)
        assert.deepEqual(JSON.parse(result.text), { error: { code: 402, message: "INSUFFICIENT_CREDITS" } });
      if (model) assert.equal(result.text, model.body, what);
    }
    // An unreachable model is given back too.
    fake.credits = 2;
    const dead = await call(geminiEnv(fake, { QUELVO_GEMINI_BASE_URL: "http://127.0.0.1:1" }));
    assert.equal(dead.status, 502);
    assert.equal(fake.credits, 2);
  } finally {
    await fake.close();
  }
});

test("only the program's request shape goes to the model, read whole and checked before any charge", async () => {
  const fake = await startFake();
  const text = (body) => Buffer.from(body);
  try {
    const refused = [
      // [what, body, status, reason]
      ["extra members", '{"contents":[{"parts":[{"text":"x"}]}],"generationConfig":{"temperature":1,"candidateCount":8,"maxOutputTokens":65536}}', 400, '"candidateCount"'],
      ["tools", '{"contents":[{"parts":[{"text":"x"}]}],"tools":[{"google_search":{}}]}', 400, '"tools"'],
      ["a system instruction", '{"systemInstruction":{"parts":[{"text":"y"}]},"contents":[{"parts":[{"text":"x"}]}]}', 400, '"systemInstruction"'],
      ["two parts", '{"contents":[{"parts":[{"text":"x"},{"text":"y"}]}]}', 400, "one part"],
      ["two contents", '{"contents":[{"parts":[{"text":"x"}]},{"parts":[{"text":"y"}]}]}', 400, "one content"],
      ["a role", '{"contents":[{"role":"user","parts":[{"text":"x"}]}]}', 400, '"role"'],
      ["no text", '{"contents":[{"parts":[{}]}]}', 400, 'no "text"'],
      ["an inline file instead of text", '{"contents":[{"parts":[{"inlineData":{"data":"AA=="}}]}]}', 400, '"inlineData"'],
      ["an empty text", '{"contents":[{"parts":[{"text":""}]}]}', 400, "empty"],
      ["a text that is a number", '{"contents":[{"parts":[{"text":5}]}]}', 400, "not a text"],
      ["a member twice", '{"contents":[{"parts":[{"text":"x"}]}],"contents":[{"parts":[{"text":"y"}]}]}', 400, "twice"],
      ["a temperature out of range", '{"contents":[{"parts":[{"text":"x"}]}],"generationConfig":{"temperature":9}}', 400, "temperature"],
      ["no JSON", "contents", 400, "not JSON"],
      ["an array", "[]", 400, "not an object"],
      ["too big", `{"contents":[{"parts":[{"text":"${"x".repeat(200)}"}]}]}`, 413, "too large"],
    ];
    for (const [what, body, status, reason] of refused) {
      fake.credits = 3;
      const result = await call(geminiEnv(fake, { QUELVO_MAX_PROMPT_BYTES: "150" }), { body: text(body) });
      assert.equal(result.status, status, what);
      const { error } = JSON.parse(result.text);
      assert.equal(error.code, status, what);
      assert.ok(error.message.includes(reason), `${what}: ${error.message}`);
    }
    assert.equal(fake.requests.length, 0);
    assert.equal(fake.rpcs.length, 0);
    assert.equal(fake.credits, 3);

    // The program's own request, with and without its temperature, goes on byte for byte.
    const accepted = [
      programBody,
      text('{ "contents" : [ { "parts" : [ { "text" : "a \\"quoted\\": text" } ] } ] }'),
      text('{"generationConfig":{"temperature":0},"contents":[{"parts":[{"text":"x"}]}]}'),
    ];
    for (const body of accepted) {
      fake.queue.push({ status: 200, body: '{"candidates":[{"content":{"parts":[{"text":"done"}]}}]}' });
      const result = await call(geminiEnv(fake), { body });
      assert.equal(result.status, 200, body.toString());
      assert.deepEqual(fake.requests.at(-1).body, body);
    }
    assert.equal(fake.credits, 3 - accepted.length);
  } finally {
    await fake.close();
  }
});

test("refusals of the database: rate limit, free calls used up and free cap are 429, a failed charge sends nothing", async () => {
  const fake = await startFake();
  try {
    const cases = [
      ["rate_limited", { code: 429, message: "Too many requests: at most 30 a minute; try again shortly" }],
      ["free_cap_reached", { code: 429, message: "The free requests of today are used up (100 a day)" }],
      ["free_calls_used_up", {
        code: 429,
        status: "FREE_CALLS_USED_UP",
        message: "The free repairs that come with your paid changes are used up; an update costs one credit",
      }],
    ];
    for (const [verdict, error] of cases) {
      fake.verdict = verdict;
      const result = await call(geminiEnv(fake), { operation: "solve" });
      assert.equal(result.status, 429, verdict);
      assert.deepEqual(JSON.parse(result.text), { error });
    }
    fake.verdict = null;
    const noServiceKey = await call(geminiEnv(fake, { SUPABASE_SERVICE_ROLE_KEY: "" }));
    assert.equal(noServiceKey.status, 503);
    const wrongServiceKey = await call(geminiEnv(fake, { SUPABASE_SERVICE_ROLE_KEY: "other" }));
    assert.equal(wrongServiceKey.status, 503);
    assert.ok(!wrongServiceKey.logged.includes("other"));
    assert.equal(fake.requests.length, 0);
    assert.equal(fake.credits, 10);
  } finally {
    await fake.close();
  }
});

test("503 naming both ways to enable generation when no provider is set up", async () => {
  const fake = await startFake();
  try {
    const cases = [
      ["no Gemini key", geminiEnv(fake, { GEMINI_API_KEY: "" })],
      ["openai without a model", openAiEnv(fake, { QUELVO_OPENAI_MODEL: undefined })],
      ["openai without an address", openAiEnv(fake, { QUELVO_OPENAI_BASE_URL: "" })],
    ];
    for (const [what, env] of cases) {
      const result = await call(env);
      assert.equal(result.status, 503, what);
      const { message } = JSON.parse(result.text);
      assert.equal(message, notEnabledMessage);
      assert.ok(message.startsWith("Generation is not enabled on this backend: set GEMINI_API_KEY"));
      assert.ok(message.includes("QUELVO_MODEL_PROVIDER=openai with QUELVO_OPENAI_BASE_URL"));
    }
    const unknown = await call(geminiEnv(fake, { QUELVO_MODEL_PROVIDER: "other" }));
    assert.equal(unknown.status, 503);
    assert.match(JSON.parse(unknown.text).message, /must be gemini or openai/);
    assert.equal(fake.requests.length, 0);
    // Nothing charged while generation is off.
    assert.equal(fake.rpcs.length, 0);
  } finally {
    await fake.close();
  }
});

test("openai: a chat completion out, generateContent's shape back", async () => {
  const fake = await startFake();
  try {
    fake.queue.push({
      status: 200,
      body: JSON.stringify({
        id: "chatcmpl-1",
        choices: [{ index: 0, message: { role: "assistant", content: "// File: main.dart\nvoid main() {}" }, finish_reason: "stop" }],
        usage: { prompt_tokens: 7, completion_tokens: 5, total_tokens: 12 },
      }),
    });
    fake.queue.push({ status: 200, body: JSON.stringify({ choices: [{ message: { content: "hi" } }] }) });

    const withKey = await call(openAiEnv(fake));
    assert.equal(withKey.status, 200);
    assert.deepEqual(JSON.parse(withKey.text), {
      candidates: [{ content: { parts: [{ text: "// File: main.dart\nvoid main() {}" }], role: "model" } }],
      usageMetadata: { promptTokenCount: 7, candidatesTokenCount: 5, totalTokenCount: 12 },
    });
    // A local model server without a key, and without token counts.
    const keyless = await call(openAiEnv(fake, { QUELVO_OPENAI_API_KEY: "" }), { token: userToken });
    assert.equal(keyless.status, 200);
    assert.deepEqual(JSON.parse(keyless.text).usageMetadata, {
      promptTokenCount: 0,
      candidatesTokenCount: 0,
      totalTokenCount: 0,
    });

    assert.equal(fake.requests.length, 2);
    const [sent, sentWithoutKey] = fake.requests;
    assert.equal(sent.method, "POST");
    assert.equal(sent.url, "/v1/chat/completions");
    assert.equal(sent.headers.authorization, `Bearer ${openAiKey}`);
    assert.equal(sent.headers["x-goog-api-key"], undefined);
    assert.deepEqual(JSON.parse(sent.body), {
      model: "gpt-test",
      messages: [{ role: "user", content: prompt }],
      temperature: 1,
    });
    assert.equal(sentWithoutKey.headers.authorization, undefined);
    assertSecretsKept(withKey, [openAiKey, serviceKey]);
  } finally {
    await fake.close();
  }
});

test("openai: an upstream error keeps its status and message, without the key", async () => {
  const fake = await startFake();
  try {
    const cases = [
      [{ status: 401, body: JSON.stringify({ error: { message: `Incorrect API key provided: ${openAiKey}`, type: "invalid_request_error" } }) },
        401, "Incorrect API key provided: [hidden]"],
      [{ status: 404, body: JSON.stringify({ error: "model 'gpt-test' not found" }) }, 404, "model 'gpt-test' not found"],
      [{ status: 503, body: "<html>bad gateway</html>", contentType: "text/html" }, 503, "<html>bad gateway</html>"],
      [{ status: 200, body: JSON.stringify({ object: "list", data: [] }) },
        502, "The model server's answer has no text (choices[0].message.content)"],
    ];
    for (const [upstream, status, message] of cases) {
      fake.queue.push(upstream);
      const result = await call(openAiEnv(fake));
      assert.equal(result.status, status, message);
      assert.deepEqual(JSON.parse(result.text), { error: { code: status, message } });
      assertSecretsKept(result, [openAiKey]);
    }
    const noPrompt = await call(openAiEnv(fake), { body: '{"contents":[]}' });
    assert.equal(noPrompt.status, 400);
    assert.equal(fake.requests.length, cases.length);
    // None of them was an answer with text: every credit came back (a bad key's 401 too).
    assert.equal(fake.credits, 10);
  } finally {
    await fake.close();
  }
});

test("an unreachable model is a bad gateway", async () => {
  const fake = await startFake();
  const deadUrl = fake.url;
  await fake.close();
  const live = await startFake();
  try {
    for (const env of [
      geminiEnv(live, { QUELVO_GEMINI_BASE_URL: deadUrl }),
      openAiEnv(live, { QUELVO_OPENAI_BASE_URL: `${deadUrl}/v1` }),
    ]) {
      const result = await call(env);
      assert.equal(result.status, 502);
      assert.match(JSON.parse(result.text).message, /^The generative API could not be reached/);
      assertSecretsKept(result, [geminiKey, openAiKey]);
    }
  } finally {
    await live.close();
  }
});
