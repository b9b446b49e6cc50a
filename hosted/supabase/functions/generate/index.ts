// The generate function of a hosted Supabase project: the handler with the function's secrets.
// Deploy: `supabase functions deploy generate` (see the README's "Deploying to Supabase").
import { handleGenerate } from "./handler.mjs";

Deno.serve((request: Request) =>
  handleGenerate(request, (name: string) => Deno.env.get(name), fetch)
);
